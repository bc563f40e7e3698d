// The converter's whole run with every host call failing in turn, and killed at every host
// call: for N = 1, 2, ... the Nth open, lock, read, write, sync, rename, delete (and seek and
// size change, which the run does not make) fails, comes up short, or kills the run, until
// no fault fires. Each run ends with a non-zero status and one line naming the file, or
// with success and the complete converted file under the input's name and no side file;
// never success with anything else, and never success after a failed call. The original profile is
// never lost: the input's name or the backup holds it whole, or the conversion is complete. And the
// next run without a fault, whatever the one before left, ends with the converted file under the
// input's name and no temporary file: nothing needs a hand.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "host/host_fault.h"
#include "prfdown/convert.h"
#include "prfdown/down_run.h"
#include "temp_tree.h"

namespace profkit {

namespace {

using Files = std::map<std::string, Bytes>;

Bytes Original() {
  return NewerInput{}.App("ab").Key("k", "v").Key("kk", "xyz").App("c").Key("z", "1").bytes;
}

Bytes Converted() {
  const Bytes in = Original();
  Bytes out(ConvertBound(in.size()));
  out.resize(Convert(NlsInfo{}, in.data(), in.size(), out.data(), out.size()));
  return out;
}

// Where a run starts from: a plain input, or what a run killed between its renames leaves
// (the backup alone, beside its converted copy under the temporary name).
struct Start {
  const char* name;
  Files files;
};

const Start kStarts[] = {
    {"Input", {{"user.ini", Original()}}},
    {"BackupAndTempLeft", {{"user.@@@", Original()}, {"user.!!!", Converted()}}},
};

struct Fault {
  const char* name;
  HostFaultOp op;
  HostFaultKind kind;
};

const Fault kFaults[] = {
    {"OpenFails", HostFaultOp::kOpen, HostFaultKind::kFail},
    {"LockFails", HostFaultOp::kLock, HostFaultKind::kFail},
    {"ReadFails", HostFaultOp::kRead, HostFaultKind::kFail},
    {"ReadShort", HostFaultOp::kRead, HostFaultKind::kShort},
    {"WriteFails", HostFaultOp::kWrite, HostFaultKind::kFail},
    {"WriteShort", HostFaultOp::kWrite, HostFaultKind::kShort},
    {"WriteNoSpace", HostFaultOp::kWrite, HostFaultKind::kNoSpace},
    {"SyncFails", HostFaultOp::kFlush, HostFaultKind::kFail},
    {"RenameFails", HostFaultOp::kRename, HostFaultKind::kFail},
    {"DeleteFails", HostFaultOp::kDelete, HostFaultKind::kFail},
    {"SetSizeFails", HostFaultOp::kSetSize, HostFaultKind::kFail},
    {"SeekFails", HostFaultOp::kSeek, HostFaultKind::kFail},
};

class DownFaultLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tree.path.empty());
    HostFaultReset();
  }
  void TearDown() override { HostFaultReset(); }

  void Reset(const Files& files) {
    std::filesystem::remove_all(tree.path);
    std::filesystem::create_directory(tree.path);
    for (const auto& [name, bytes] : files) tree.Put(name, bytes);
  }

  // The original profile is somewhere whole, or the conversion is complete.
  void ExpectNothingLost(const Files& files) {
    const auto holds = [&](const char* name, const Bytes& bytes) {
      const auto it = files.find(name);
      return it != files.end() && it->second == bytes;
    };
    EXPECT_TRUE(holds("user.ini", Original()) || holds("user.@@@", Original()) ||
                holds("user.ini", Converted()))
        << "the original profile is lost";
  }

  // The run after a faulted one, without a fault: it ends with the converted file under
  // the input's name and no temporary file. It fails only on an input already converted
  // (65), with at most the backup a run cut short after the swap left beside it.
  void ExpectTheNextRunFinishes() {
    HostFaultReset();
    const DownOutcome next = RunDown(NlsInfo{}, tree.File("user.ini"));
    Files files = tree.Files();
    EXPECT_EQ(files.count("user.!!!"), 0u) << next.message;
    if (next.status == DOWN_BAD_FORMAT) {
      files.erase("user.@@@");
    } else {
      EXPECT_EQ(next.status, DOWN_OK) << next.message;
    }
    EXPECT_TRUE(files == (Files{{"user.ini", Converted()}})) << next.message;
  }

  TempTree tree;
};

TEST_F(DownFaultLoop, EveryFailedCallIsReportedAndNothingIsLost) {
  const std::string prefix = "prfdown: " + tree.File("user.ini") + ": ";
  for (const Start& start : kStarts) {
    for (const Fault& fault : kFaults) {
      uint32_t n = 1;
      for (;; ++n) {
        SCOPED_TRACE(std::string(start.name) + ", " + fault.name + " at call " + std::to_string(n));
        ASSERT_LT(n, 100u);
        Reset(start.files);
        HostFaultReset();
        HostFaultArm(fault.op, n, fault.kind);
        const DownOutcome got = RunDown(NlsInfo{}, tree.File("user.ini"));
        const bool fired = HostFaultFired();
        HostFaultReset();
        const Files files = tree.Files();
        // Every call the run makes matters: none fails without failing the run.
        EXPECT_EQ(got.status != DOWN_OK, fired) << got.message;
        if (got.status == DOWN_OK) {
          EXPECT_EQ(got.message, "");
          EXPECT_TRUE(files == (Files{{"user.ini", Converted()}}))
              << "success with anything but the converted file alone";
        } else {
          EXPECT_EQ(got.message.rfind(prefix, 0), 0u) << got.message;
          EXPECT_EQ(got.message.find('\n'), std::string::npos) << got.message;
        }
        ExpectNothingLost(files);
        ExpectTheNextRunFinishes();
        if (!fired) {
          EXPECT_EQ(got.status, DOWN_OK) << got.message;
          break;
        }
      }
      // Calls the run makes fail in turn; a seek or a size change it never makes.
      const bool made = fault.op != HostFaultOp::kSetSize && fault.op != HostFaultOp::kSeek;
      EXPECT_EQ(n > 1, made) << start.name << ", " << fault.name;
    }
  }
}

// An interrupted read, write, sync or lock is taken up again: the run still converts the
// file, whichever of its calls the signal hits.
TEST_F(DownFaultLoop, AnInterruptedCallIsMadeAgain) {
  const HostFaultOp ops[] = {HostFaultOp::kLock, HostFaultOp::kRead, HostFaultOp::kWrite,
                             HostFaultOp::kFlush};
  for (const Start& start : kStarts) {
    for (HostFaultOp op : ops) {
      for (uint32_t n = 1;; ++n) {
        SCOPED_TRACE(std::string(start.name) + ", interrupt at call " + std::to_string(n) +
                     " of op " + std::to_string(static_cast<int>(op)));
        ASSERT_LT(n, 100u);
        Reset(start.files);
        HostFaultReset();
        HostFaultArm(op, n, HostFaultKind::kInterrupt);
        const DownOutcome got = RunDown(NlsInfo{}, tree.File("user.ini"));
        const bool fired = HostFaultFired();
        HostFaultReset();
        EXPECT_EQ(got.status, DOWN_OK) << got.message;
        EXPECT_TRUE(tree.Files() == (Files{{"user.ini", Converted()}}));
        if (!fired) {
          EXPECT_GT(n, 1u) << "the run makes no call of this kind";
          break;
        }
      }
    }
  }
}

// The same run in a child process, killed at the Nth call of each kind (a crash there):
// what it leaves holds the original whole, and the next run finishes the conversion.
TEST_F(DownFaultLoop, AKillAtAnyCallLosesNothingAndTheNextRunFinishes) {
  const HostFaultOp ops[] = {HostFaultOp::kOpen,  HostFaultOp::kLock,  HostFaultOp::kRead,
                             HostFaultOp::kWrite, HostFaultOp::kFlush, HostFaultOp::kRename,
                             HostFaultOp::kDelete};
  for (const Start& start : kStarts) {
    int kills = 0;
    for (HostFaultOp op : ops) {
      for (uint32_t n = 1;; ++n) {
        SCOPED_TRACE(std::string(start.name) + ", kill at call " + std::to_string(n) + " of op " +
                     std::to_string(static_cast<int>(op)));
        ASSERT_LT(n, 100u);
        Reset(start.files);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
          HostFaultReset();
          HostFaultArm(op, n, HostFaultKind::kKill);
          const DownOutcome got = RunDown(NlsInfo{}, tree.File("user.ini"));
          ::_exit(got.status == DOWN_OK ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        ExpectNothingLost(tree.Files());
        ExpectTheNextRunFinishes();
        if (!killed) {
          EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
          break;
        }
        ++kills;
      }
    }
    EXPECT_GT(kills, 10) << start.name;
  }
}

}  // namespace

}  // namespace profkit
