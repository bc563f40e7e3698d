// prftool run in process, with the host's fault seam: a write refused for lack of space,
// and the fault loop over the writes and reads of an edit. Every run must end with one of
// the documented statuses and a one-line reason, and a refused write must leave the file
// as it was.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "../support/temp_dir.h"
#include "host/host_fault.h"
#include "prftool/tool_cli.h"
#include "profile/store/store_check.h"
#include "profile_image.h"
#include "run_tool.h"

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

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

size_t Lines(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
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
}

bool Sound(const std::string& bytes) {
  return CheckProfileBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).sound();
}

// The engine writes an edit in several steps and undoes nothing, so a step that fails can
// leave the file damaged. prftool must then say so and run nothing more on it: the last
// lines on standard error are the failed operation, the damage, and the summary.
TEST_F(Faults, EveryFailingWriteOrReadEndsWithADocumentedStatus) {
  int damagedRuns = 0;
  for (const HostFaultOp op : {HostFaultOp::kWrite, HostFaultOp::kRead, HostFaultOp::kSeek,
                               HostFaultOp::kFlush, HostFaultOp::kSetSize}) {
    for (const HostFaultKind kind : {HostFaultKind::kFail, HostFaultKind::kShort}) {
      for (uint32_t nth = 1; nth < 200; ++nth) {
        const std::string file = dir.File("loop.ini");
        std::remove(file.c_str());
        WriteFile(file, BuildImage({{"A", {{"k", "old value\0"s}}}}).bytes);
        HostFaultReset();
        HostFaultArm(op, nth, kind);
        const InProcessRun run = RunInProcess(
            {"apply", file}, "set\tA\tk\ta longer new value\nset\tB\tk\tv\ndelapp\tA\n");
        const bool fired = HostFaultFired();
        HostFaultReset();
        SCOPED_TRACE("op " + std::to_string(static_cast<int>(op)) + " nth " + std::to_string(nth));
        EXPECT_TRUE(run.status == 0 || run.status == 1 || run.status == 2) << run.status;
        if (run.status == 0) {
          EXPECT_EQ(run.err, "");
        } else if (run.status == 2) {
          // The open or the check before it failed: one line, nothing applied.
          EXPECT_EQ(Lines(run.err), 1u) << run.err;
        } else {
          EXPECT_GE(Lines(run.err), 2u) << run.err;  // "line N: ..." lines and the summary
        }
        if (Sound(ReadFile(file))) {
          EXPECT_EQ(run.err.find("damaged"), std::string::npos) << run.err;
        } else {
          // Nothing ran after the damage: "line N: ..." for the operation that failed,
          // then the damage named after that line, then only the summary.
          ++damagedRuns;
          EXPECT_EQ(run.status, 1);
          const std::vector<std::string> lines = SplitLines(run.err);
          ASSERT_GE(lines.size(), 3u) << run.err;
          const std::string& failed = lines[lines.size() - 3];
          ASSERT_EQ(failed.rfind("line ", 0), 0u) << run.err;
          const std::string prefix = "prftool: " + file + ": after " +
                                     failed.substr(0, failed.find(':')) + " the file is damaged (";
          EXPECT_EQ(lines[lines.size() - 2].rfind(prefix, 0), 0u) << run.err;
        }
        if (!fired) {
          EXPECT_EQ(run.status, 0) << run.err;
          break;  // past the last call of this kind: the loop is done
        }
      }
    }
  }
  EXPECT_GT(damagedRuns, 0) << "no fault left the file damaged: the damage path went untested";
}

TEST_F(Faults, ASetThatLeavesTheFileDamagedSaysSo) {
  int damagedRuns = 0;
  for (uint32_t nth = 1; nth < 50; ++nth) {
    const std::string file = dir.File("set.ini");
    WriteFile(file, BuildImage({{"A", {{"k", "old\0"s}}}}).bytes);
    HostFaultReset();
    HostFaultArm(HostFaultOp::kWrite, nth, HostFaultKind::kFail);
    const InProcessRun run = RunInProcess({"set", file, "B", "k", "a new value"});
    const bool fired = HostFaultFired();
    HostFaultReset();
    if (!fired) break;
    SCOPED_TRACE("nth " + std::to_string(nth));
    if (Sound(ReadFile(file))) continue;
    ++damagedRuns;
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = SplitLines(run.err);
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_EQ(lines[0].rfind("prftool: " + file + ": set: ", 0), 0u) << run.err;
    EXPECT_EQ(
        lines[1].rfind("prftool: " + file + ": after the failed edit the file is damaged (", 0), 0u)
        << run.err;
  }
  EXPECT_GT(damagedRuns, 0);
}

}  // namespace
