// PROFGEN's whole run (an RC script with a program definition and key entries, an update
// script that renames and removes, the version stamp, the Main/Utilities fix-up, the close)
// with every file operation failing in turn (tests/support/fault_loop.h), over an existing
// profile, over a missing one, and over one whose stamp the run rewrites. A run ends with its
// message and a line on standard error, or with "Successful completion" and exactly the file a run
// without faults leaves; a failed run leaves a file the structural checker passes, with every key
// the scripts do not touch as it was. A failure ends PROFGEN's process, so each run happens in a
// child process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host_fault.h"
#include "host/host_journal.h"
#include "profgen/messages.h"
#include "profgen/profgen_driver.h"
#include "profgen/profgen_run_fixture.h"
#include "profile/store/store_check.h"
#include "support/bytes.h"
#include "support/env_guard.h"
#include "support/fault_loop.h"

namespace profkit {

namespace {

std::string gFiredPath;          // the child's note of whether its fault fired
bool gPersistentDelete = false;  // the step's fault holds for every later call too

// Runs at exit after the thread's engine has ended (which writes the changes held for a
// new profile, where a fault may fire too).
void NoteFired() {
  if (std::FILE* f = std::fopen(gFiredPath.c_str(), "w")) {
    std::fputs(HostFaultFired() ? "1" : "0", f);
    std::fclose(f);
  }
}

std::string Slurp(const std::string& path) {
  const Bytes b = ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

struct Case {
  const char* name;
  bool existing;      // the profile is there before the run
  const char* level;  // ZEL_VERSION: on 20.00 the existing profile's stamp is rewritten
};

const Case kCases[] = {
    {"existing", true, "20.10"},
    {"new", false, "20.10"},
    {"restamped", true, "20.00"},
};

class ProfgenFaults : public ProfgenRunTest, public ::testing::WithParamInterface<Case> {
 protected:
  // A stamped profile holding group "G" with programs "A" and "B", group "Main", a module
  // list and a key no script touches.
  void MakeProfile() {
    std::filesystem::remove(ini);
    if (!GetParam().existing) return;
    const uint32_t h = OpenStamped();
    const EntryHandle g = AddGroup(h, "G");
    AddProgram(h, g, "A");
    AddProgram(h, g, "B");
    AddGroup(h, "Main");
    EXPECT_EQ(WriteProfileString(h, "SYS_DLLS", "Load", "VUK"), 1u);
    EXPECT_EQ(WriteProfileString(h, "Keep", "k", "kept"), 1u);
    CloseSetUp(h);
  }

  FaultRun Run(const FaultStep* step) {
    const std::string out = dir.File("run.out");
    const std::string err = dir.File("run.err");
    gFiredPath = dir.File("run.fired");
    std::filesystem::remove(gFiredPath);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (std::freopen(out.c_str(), "w", stdout) == nullptr ||
          std::freopen(err.c_str(), "w", stderr) == nullptr) {
        _exit(99);
      }
      std::atexit(NoteFired);
      ResetProfileService();
      HostFaultReset();
      if (step != nullptr) ArmFaultStep(*step);
      if (step != nullptr && gPersistentDelete) HostFaultArm(step->op, step->nth, step->kind, true);
      std::vector<std::string> args = {"profgen", ini, rc_, update_};
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      std::exit(PrintRun(RunProfgen(static_cast<int>(args.size()), argv.data())));
    }
    int wstatus = 0;
    FaultRun r;
    if (pid < 0 || ::waitpid(pid, &wstatus, 0) != pid) return r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.err = Slurp(err);
    r.fired = Slurp(gFiredPath) == "1";
    out_ = Slurp(out);
    return r;
  }

  std::string rc_ = Script(
      "s.rc",
      "STRINGTABLE \"G\", \"PROG_VX SHE_VISIBLE\", \"\", \"C\", \"\", \"c.exe\", \"\", \"\", "
      "\"\", \"0 0 0 0 \" \"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\" "
      "\"App\", \"Key\", \"v\" \"SYS_DLLS\", \"Load\", \"JAND\"");
  std::string update_ = Script("u.txt",
                               "STRINGTABLE \"G\", \"H\" \"\", \"\" \"H\", \"A\", \"A2\" "
                               "\"H\", \"B\", \"\"");
  std::string out_;
  EnvGuard version_{"ZEL_VERSION", GetParam().level};
};

TEST_P(ProfgenFaults, EndsToldOrWhole) {
  MakeProfile();
  const FaultRun clean = Run(nullptr);
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_EQ(clean.err, "");
  const Bytes done = ReadFileBytes(ini);
  ASSERT_TRUE(CheckProfileBytes(done.data(), done.size()).sound());
  if (std::string(GetParam().level) == "20.00") {
    ASSERT_EQ(ReadProfile(ini)["VX_INFO"]["Version"], Text("2.0")) << "the stamp is rewritten";
  }

  const int failures = WholeRunFaultLoop(
      [&](const FaultStep& step) {
        MakeProfile();
        return Run(&step);
      },
      [&](const FaultStep&, const FaultRun& r) {
        ASSERT_GE(r.status, 0) << "the run did not end by itself: " << r.err;
        ASSERT_LT(r.status, 7) << r.err;
        EXPECT_EQ(out_, kMessageLines[r.status]);
        const bool exists = std::filesystem::exists(ini);
        const Bytes after = exists ? ReadFileBytes(ini) : Bytes{};
        if (r.status == 0) {
          EXPECT_EQ(r.err, "");
          EXPECT_EQ(ToHex(after), ToHex(done)) << "a success leaves the finished file";
          return;
        }
        ExpectToldWhy(r, "profgen");
        if (!exists) {
          EXPECT_FALSE(GetParam().existing) << "the profile is gone: " << r.err;
          return;
        }
        EXPECT_TRUE(CheckProfileBytes(after.data(), after.size()).sound()) << r.err;
        if (GetParam().existing) {
          EXPECT_EQ(ReadProfile(ini)["Keep"]["k"], Text("kept")) << r.err;
        }
      });
  EXPECT_GT(failures, 0) << "no fault made the run fail";
}

// A journal that cannot be removed once the run's changes are in the profile (every
// removal fails, the retry too): the run ends with message 0 and the finished file, and
// names the stray journal in a warning; it is invalidated, so nothing rolls back.
TEST_P(ProfgenFaults, AJournalThatCannotBeRemovedIsNamed) {
  if (!GetParam().existing) GTEST_SKIP() << "a new profile is filled without a journal";
  MakeProfile();
  ASSERT_EQ(Run(nullptr).status, 0);
  const Bytes done = ReadFileBytes(ini);
  MakeProfile();
  const FaultStep step{HostFaultOp::kDelete, HostFaultKind::kFail, 1};
  gPersistentDelete = true;
  const FaultRun r = Run(&step);
  gPersistentDelete = false;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(out_, kMessageLines[0]);
  const std::string journal = JournalPathFor(ini);
  EXPECT_EQ(r.err, "profgen: " + ini + ": warning: its journal " + journal +
                       " could not be removed (general failure); every change is in the file, "
                       "and the journal, invalidated, is removed by the next open\n");
  EXPECT_EQ(ToHex(ReadFileBytes(ini)), ToHex(done));
  const Bytes left = ReadFileBytes(journal);
  ASSERT_GE(left.size(), 8u);
  EXPECT_EQ(ToHex(Bytes(left.begin(), left.begin() + 8)), ToHex(Bytes(8, 0)));
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfgenFaults, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace profkit
