// A new profile appears whole or not at all. profgen over a missing profile, and prftool's
// set and apply (a unit per line, and --atomic) on a missing file, are killed at every file
// call of their run in turn (open, lock, write, sync, size change, rename, delete), each run
// in a child process. After each kill the directory holds no profile, or a whole one the
// structural checker passes (with at most its journal beside it), and nothing else; the same
// command run again then succeeds, and its file passes the checker.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_fault.h"
#include "prftool/cli/command_line.h"
#include "profgen/messages.h"
#include "profgen/profgen_driver.h"
#include "profile/service/service_state.h"
#include "profile/store/store_check.h"
#include "run_tool.h"
#include "support/fault_loop.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

constexpr const char* kRc =
    "STRINGTABLE \"G\", \"PROG_VX SHE_VISIBLE\", \"\", \"C\", \"\", \"c.exe\", \"\", \"\", "
    "\"\", \"0 0 0 0 \" \"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\" "
    "\"App\", \"Key\", \"v\"";
constexpr const char* kOps = "set\tA\tk1\tone\nset\tB\tk2\ttwo\ndelkey\tA\tk1\n";

struct Case {
  const char* name;
  bool profgen;
  std::vector<std::string> args;  // "@" the profile, "%" the script
  std::string input;              // prftool's standard input
};

const Case kCases[] = {
    {"profgen", true, {"@", "%"}, ""},
    {"set", false, {"set", "@", "A", "k", "v"}, ""},
    {"apply", false, {"apply", "@"}, kOps},
    {"apply_atomic", false, {"apply", "--atomic", "@"}, kOps},
};

const HostFaultOp kKilledOps[] = {HostFaultOp::kOpen,  HostFaultOp::kLock,    HostFaultOp::kWrite,
                                  HostFaultOp::kFlush, HostFaultOp::kSetSize, HostFaultOp::kRename,
                                  HostFaultOp::kDelete};

class CreationKill : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    std::ofstream(script_) << kRc;
    ASSERT_TRUE(std::filesystem::exists(script_));
  }

  std::vector<std::string> Args() const {
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args) {
      args.push_back(a == "@" ? ini_ : a == "%" ? script_ : a);
    }
    return args;
  }

  // Runs the command in a child, killed at the nth call of op when op is given. Returns the
  // wait status.
  int RunChild(const HostFaultOp* op, uint32_t nth) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (std::freopen("/dev/null", "w", stdout) == nullptr ||
          std::freopen("/dev/null", "w", stderr) == nullptr) {
        _exit(99);
      }
      ResetProfileService();
      HostFaultReset();
      if (op != nullptr) HostFaultArm(*op, nth, HostFaultKind::kKill);
      std::vector<std::string> args = Args();
      if (GetParam().profgen) {
        args.insert(args.begin(), "profgen");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::exit(PrintRun(RunProfgen(static_cast<int>(args.size()), argv.data())));
      }
      std::istringstream in(GetParam().input);
      std::ostringstream out, err;
      std::exit(RunPrftool(args, ToolIo{&in, &out, &err}));
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return status;
  }

  // The directory holds the script and, at most, the profile and its journal; the profile,
  // when there, is whole.
  void ExpectNoneOrWhole(const std::string& when) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path)) {
      names.insert(e.path().filename().string());
    }
    names.erase("s.rc");
    names.erase("p.ini-journal");
    if (names.empty()) return;
    ASSERT_EQ(names, std::set<std::string>{"p.ini"}) << when;
    const std::string bytes = ReadFile(ini_);
    EXPECT_GE(bytes.size(), 20u) << when << ": a profile cut short";
    // As the next open sees it: the checker over the file after recovery.
    const InProcessCheck check = Check();
    EXPECT_TRUE(check.sound) << when << ": " << check.err;
  }

  struct InProcessCheck {
    bool sound = false;
    std::string err;
  };
  InProcessCheck Check() {
    std::istringstream in;
    std::ostringstream out, err;
    InProcessCheck c;
    c.sound = RunPrftool({"check", ini_}, ToolIo{&in, &out, &err}) == 0;
    c.err = out.str() + err.str();
    return c;
  }

  void Clear() {
    std::filesystem::remove(ini_);
    std::filesystem::remove(ini_ + "-journal");
  }

  TempDir dir_;
  std::string ini_ = dir_.File("p.ini");
  std::string script_ = dir_.File("s.rc");
};

TEST_P(CreationKill, LeavesNoFileOrAWholeProfile) {
  Clear();
  const int clean = RunChild(nullptr, 0);
  ASSERT_TRUE(WIFEXITED(clean) && WEXITSTATUS(clean) == 0);
  int kills = 0;
  for (const HostFaultOp& op : kKilledOps) {
    for (uint32_t nth = 1;; ++nth) {
      const std::string when =
          std::string("killed at ") + FaultOpName(op) + " " + std::to_string(nth);
      Clear();
      const int status = RunChild(&op, nth);
      if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << when << ": the kill did not come, the run ended";
        break;
      }
      ASSERT_TRUE(WIFSIGNALED(status)) << when;
      ++kills;
      ExpectNoneOrWhole(when);
      // What the kill left is taken by the next run, which finishes the job.
      const int again = RunChild(nullptr, 0);
      EXPECT_TRUE(WIFEXITED(again) && WEXITSTATUS(again) == 0) << when << ": the run after it";
      EXPECT_TRUE(Check().sound) << when << ": after the run after it";
      if (nth == 500) {
        ADD_FAILURE() << "the loop did not end";
        break;
      }
    }
  }
  EXPECT_GT(kills, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, CreationKill, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace profkit
