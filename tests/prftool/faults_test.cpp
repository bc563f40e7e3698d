// prftool run in process, with the host's fault seam: a write refused for lack of space,
// and the fault loop over the writes and reads of an edit. Every run must end with one of
// the documented statuses and a one-line reason, and a refused write must leave the file
// as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>

#include "../support/temp_dir.h"
#include "host/host_fault.h"
#include "prftool/cli/command_line.h"
#include "profile/store/store_check.h"
#include "profile_image.h"
#include "run_tool.h"

namespace profkit {

namespace {

using namespace std::string_literals;

struct InProcessRun {
  int status = -1;
  std::string out, err;
};

InProcessRun RunInProcess(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  InProcessRun run;
  run.status = RunPrftool(args, ToolIo{&in, &out, &err});
  run.out = out.str();
  run.err = err.str();
  return run;
}

class Faults : public ::testing::Test {
 protected:
  void TearDown() override { HostFaultReset(); }
  TempDir dir;
};

TEST_F(Faults, NoFreeSpaceRefusesTheWriteAndChangesNothing) {
  const std::string file = dir.File("p.ini");
  ASSERT_EQ(RunInProcess({"set", file, "A", "k", "v"}).status, 0);
  const std::string before = ReadFile(file);
  HostFaultSetFreeSpace(10);  // the value "0123456789" with its NUL needs more than 10
  InProcessRun run = RunInProcess({"set", file, "A", "k", "0123456789"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "prftool: " + file + ": set: not enough free space on the file system (4354)\n");
  EXPECT_EQ(ReadFile(file), before);
  run = RunInProcess({"apply", file}, "set\tA\tk\t0123456789\ndelkey\tA\tk\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "line 1: set: not enough free space on the file system (4354)\nprftool: " +
                         file + ": 1 of 2 operations failed\n");
  HostFaultReset();
  EXPECT_EQ(RunInProcess({"dump", file}).out, "");  // the delete ran: nothing is left
  // The figure a batch unit took and was refused by is not kept for later units.
  HostFaultSetFreeSpace(10);
  EXPECT_EQ(RunInProcess({"apply", "--atomic", file}, "set\tA\tk\t0123456789\n").status, 1);
  HostFaultReset();
  EXPECT_EQ(RunInProcess({"apply", "--atomic", file}, "set\tA\tk\t0123456789\n").status, 0);
}

bool Sound(const std::string& bytes) {
  return CheckProfileBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).sound();
}

// Every edit is one unit: a failing write, sync or size change makes its operation fail and
// leaves the file exactly as before it, and the rest of the batch runs on. So whatever
// fails, the file ends sound and holds exactly what the operations reported as done hold.
TEST_F(Faults, EveryFailingCallLeavesTheFileAsIfTheFailedLinesNeverRan) {
  const std::string batch[] = {"set\tA\tk\ta longer new value\n", "set\tB\tk\tv\n", "delapp\tA\n"};
  const std::string start = BuildImage({{"A", {{"k", "old value\0"s}}}}).bytes;
  int failedRuns = 0;
  for (const HostFaultOp op : {HostFaultOp::kWrite, HostFaultOp::kFlush, HostFaultOp::kSetSize}) {
    for (const HostFaultKind kind : {HostFaultKind::kFail, HostFaultKind::kShort}) {
      if (kind == HostFaultKind::kShort && op != HostFaultOp::kWrite) continue;
      for (uint32_t nth = 1; nth < 200; ++nth) {
        const std::string file = dir.File("loop.ini");
        std::remove(file.c_str());
        WriteFile(file, start);
        HostFaultReset();
        HostFaultArm(op, nth, kind);
        const InProcessRun run = RunInProcess({"apply", file}, batch[0] + batch[1] + batch[2]);
        const bool fired = HostFaultFired();
        HostFaultReset();
        SCOPED_TRACE("op " + std::to_string(static_cast<int>(op)) + " nth " + std::to_string(nth));
        const std::string after = ReadFile(file);
        EXPECT_TRUE(Sound(after));
        EXPECT_EQ(run.err.find("damaged"), std::string::npos) << run.err;
        // The lines that did not fail, run alone without faults, give the same bytes.
        std::string done;
        for (int i = 0; i < 3; ++i) {
          if (run.err.find("line " + std::to_string(i + 1) + ":") == std::string::npos) {
            done += batch[i];
          }
        }
        const std::string model = dir.File("model.ini");
        std::remove(model.c_str());
        WriteFile(model, start);
        if (!done.empty()) {
          ASSERT_EQ(RunInProcess({"apply", model}, done).status, 0);
        }
        EXPECT_EQ(after, ReadFile(model)) << run.err;
        if (!fired) {
          EXPECT_EQ(run.status, 0) << run.err;
          break;  // past the last call of this kind: the loop is done
        }
        if (run.status != 0) {
          ++failedRuns;
          EXPECT_EQ(run.status, 1) << run.err;
          EXPECT_NE(run.err.find("a write to the file failed (5384)"), std::string::npos)
              << run.err;
        }
      }
    }
  }
  EXPECT_GT(failedRuns, 10);
}

TEST_F(Faults, ASetThatFailsLeavesTheFileAsItWasAndSaysWhy) {
  int failedRuns = 0;
  for (uint32_t nth = 1; nth < 50; ++nth) {
    const std::string file = dir.File("set.ini");
    const std::string before = BuildImage({{"A", {{"k", "old\0"s}}}}).bytes;
    WriteFile(file, before);
    HostFaultReset();
    HostFaultArm(HostFaultOp::kWrite, nth, HostFaultKind::kFail);
    const InProcessRun run = RunInProcess({"set", file, "B", "k", "a new value"});
    const bool fired = HostFaultFired();
    HostFaultReset();
    if (!fired) break;
    SCOPED_TRACE("nth " + std::to_string(nth));
    if (run.status == 0) continue;  // the journal's invalidation: the set is in the file
    ++failedRuns;
    EXPECT_EQ(run.status, 1);
    // The line names the step that failed: the journal's write, or the profile's.
    const std::string prefix = "prftool: " + file + ": set: a write to the file failed (5384): ";
    EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
    const std::string step = run.err.substr(std::min(prefix.size(), run.err.size()));
    EXPECT_TRUE(step == "the journal cannot be written: general failure\n" ||
                step == "the profile cannot be written: general failure\n")
        << run.err;
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_NE(::access((file + "-journal").c_str(), F_OK), 0);
  }
  EXPECT_GT(failedRuns, 0);
}

// A profile path that names a pipe is refused at once with a clear reason: nothing opens it,
// so no command waits for a writer that never comes.
TEST_F(Faults, APipeGivenAsTheProfileIsRefused) {
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::vector<std::string>> commands = {{"check", fifo},
                                                          {"dump", fifo},
                                                          {"get", fifo, "A", "k"},
                                                          {"set", fifo, "A", "k", "v"},
                                                          {"apply", fifo}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    const InProcessRun run = RunInProcess(args, "set\tA\tk\tv\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "prftool: " + fifo + ": not a regular file\n");
  }
  EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

// Standard input whose read fails (as when it is a directory) is a read that failed, not
// an uncaught exception nor an empty batch or document; nothing is created.
TEST_F(Faults, AnOperationsStreamThatFailsToReadChangesNothing) {
  struct Failing : std::streambuf {
    int_type underflow() override { throw std::ios_base::failure("read failed"); }
  } failing;
  const std::string file = dir.File("p.ini");
  for (const char* command : {"apply", "load"}) {
    for (const bool throws : {true, false}) {
      SCOPED_TRACE(std::string(command) + (throws ? ": the stream throws" : ": the stream is bad"));
      std::istream in(&failing);
      if (!throws) in.setstate(std::ios::badbit);
      std::ostringstream out, err;
      EXPECT_EQ(RunPrftool({command, file}, ToolIo{&in, &out, &err}), 2);
      EXPECT_EQ(err.str(), "prftool: standard input: read failed\n");
      EXPECT_FALSE(std::filesystem::exists(file));
    }
  }
}

// An operations file given as a pipe path (as `<(...)` or /dev/stdin give one) is read to
// its end like any other.
TEST_F(Faults, AnOperationsFileThatIsAPipeIsReadWhole) {
  const std::string fifo = dir.File("ops");
  const std::string file = dir.File("p.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    std::ofstream ops(fifo, std::ios::binary);
    for (int i = 0; i < 2000; ++i) ops << "set\tA\tk" << i << "\tv\n";  // more than one chunk
  });
  const InProcessRun run = RunInProcess({"apply", file, fifo});
  writer.join();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(RunInProcess({"get", file, "A", "k1999"}).out, "v");
}

// A set on a missing file whose lock cannot be had leaves no file behind.
TEST_F(Faults, ASetWhoseLockFailsLeavesNoFile) {
  const std::string file = dir.File("p.ini");
  HostFaultArm(HostFaultOp::kLock, 1, HostFaultKind::kFail);
  const InProcessRun run = RunInProcess({"set", file, "A", "k", "v"});
  EXPECT_TRUE(HostFaultFired());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err, "");
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace

namespace {

// get and dump look at a file in place (mapped): a file cut short after they opened it is a
// failed read, said as such, with nothing printed of it; a file that cannot be mapped is
// read the ordinary way, with the same output.
TEST_F(Faults, AReaderOfAFileInPlaceFindsItCutShortOrReadsItTheOrdinaryWay) {
  const std::string file = dir.File("p.ini");
  std::string ops;
  for (int i = 0; i < 2000; ++i) ops += "set\tA\tk" + std::to_string(i) + "\tsome value\n";
  ASSERT_EQ(RunInProcess({"apply", "--atomic", file}, ops).status, 0);
  const std::string bytes = ReadFile(file);
  ASSERT_GT(bytes.size(), 16 * 4096u);
  const std::vector<std::vector<std::string>> readers = {
      {"get", file, "A", "k1999"}, {"dump", file}, {"dump", "--json", file}, {"dump", file, "A"}};
  for (const auto& args : readers) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    WriteFile(file, bytes);
    const InProcessRun clean = RunInProcess(args);
    ASSERT_EQ(clean.status, 0) << clean.err;
    ASSERT_NE(clean.out, "");

    HostFaultReset();
    HostFaultArm(HostFaultOp::kRead, 1, HostFaultKind::kFail);  // the mapping
    const InProcessRun unmapped = RunInProcess(args);
    EXPECT_TRUE(HostFaultFired());
    EXPECT_EQ(unmapped.status, 0) << unmapped.err;
    EXPECT_EQ(unmapped.out, clean.out);
    EXPECT_EQ(unmapped.err, "");

    HostFaultReset();
    bool cut = false;
    HostFaultSetPause([&](HostFaultOp op, uint32_t) {
      if (op == HostFaultOp::kRead && !cut) cut = ::truncate(file.c_str(), 4096) == 0;
    });
    const InProcessRun shortened = RunInProcess(args);
    HostFaultReset();
    EXPECT_TRUE(cut);
    EXPECT_EQ(shortened.status, 2);
    EXPECT_EQ(shortened.out, "");
    EXPECT_NE(shortened.err.find(": read failed: the file is shorter than when it was opened\n"),
              std::string::npos)
        << shortened.err;
  }
}

}  // namespace

}  // namespace profkit
