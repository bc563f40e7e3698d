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

TEST_F(Faults, EveryFailingWriteOrReadEndsWithADocumentedStatus) {
  for (const HostFaultOp op : {HostFaultOp::kWrite, HostFaultOp::kRead, HostFaultOp::kSeek}) {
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
        if (!fired) {
          EXPECT_EQ(run.status, 0) << run.err;
          break;  // past the last call of this kind: the loop is done
        }
      }
    }
  }
}

}  // namespace
