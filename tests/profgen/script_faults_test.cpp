// Failures the scripts and the driver meet inside PROFGEN, run in process under the host's
// fault seams: memory that cannot be had (message 4 for the update script's tables and title
// lists; the RC script skips a definition or, when the group cannot be made, ends with
// message 1), a key write that fails (message 1) and a version stamp that cannot be written
// (message 1). Each run happens in a child process (a death test),
// since a message ends the process; the child's output line is kept in a file and checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host/host_fault.h"
#include "profgen/diagnostics.h"
#include "profgen/messages.h"
#include "profgen/module_lists.h"
#include "profgen/phase_end.h"
#include "profgen/profgen_driver.h"
#include "profgen/profgen_run_fixture.h"
#include "profgen/profile_state.h"
#include "profgen/rc_script.h"
#include "profgen/update_script.h"
#include "support/bytes.h"
#include "support/env_guard.h"

namespace profkit {

namespace {

class ScriptFaultTest : public ProfgenRunTest {
 protected:
  std::string outFile = dir.File("out.txt");

  std::string OutputLine() {
    std::ifstream in(outFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // A stamped profile holding group "G" with programs "A" and "B".
  void MakeProfile() {
    const uint32_t h = OpenStamped();
    const EntryHandle g = AddGroup(h, "G");
    AddProgram(h, g, "A");
    AddProgram(h, g, "B");
    AddGroup(h, "Main");
    CloseSetUp(h);
  }

  // The fault loop: fail the nth allocation of a run for n = 1, 2, ...; every run ends in
  // success or its documented message, and the profile stays readable. A run whose fault
  // lies past its last allocation succeeds; ten successes in a row end the loop, which
  // is well past the last allocation of these short runs.
  void FaultLoop(const std::set<int>& allowed, int failing,
                 const std::function<void(uint32_t)>& run) {
    bool sawFailure = false;
    int successesInARow = 0;
    for (uint32_t nth = 1; nth <= 200 && successesInARow < 10; ++nth) {
      SCOPED_TRACE(nth);
      std::filesystem::remove(ini);
      MakeProfile();
      int status = -1;
      EXPECT_EXIT(
          {
            if (std::freopen(outFile.c_str(), "w", stdout) == nullptr) _exit(99);
            run(nth);
            std::fflush(stdout);
            _exit(0);
          },
          [&](int s) {
            status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
            return true;
          },
          "");
      EXPECT_TRUE(allowed.count(status) == 1) << "status " << status;
      if (status > 0) {
        EXPECT_EQ(OutputLine(), kMessageLines[status]);
      }
      sawFailure |= status == failing;
      successesInARow = status == 0 ? successesInARow + 1 : 0;
      EXPECT_FALSE(ReadProfile(ini).empty());
    }
    EXPECT_TRUE(sawFailure);
    EXPECT_EQ(successesInARow, 10);
  }
};

// Runs body in a child with its standard output going to outFile; the child ends with the
// body's message, or 0 when the body returns. *status receives the exit status.
#define RUN_IN_CHILD(body, status)                                            \
  EXPECT_EXIT(                                                                \
      {                                                                       \
        if (std::freopen(outFile.c_str(), "w", stdout) == nullptr) _exit(99); \
        body;                                                                 \
        std::fflush(stdout);                                                  \
        _exit(0);                                                             \
      },                                                                      \
      [&](int s) {                                                            \
        *(status) = WIFEXITED(s) ? WEXITSTATUS(s) : -1;                       \
        return true;                                                          \
      },                                                                      \
      "")

TEST_F(ScriptFaultTest, UpdateTablesWithoutMemoryEndWithMessage4) {
  MakeProfile();
  const std::string u = Script("u.txt", "STRINGTABLE \"G\", \"H\" \"\", \"\" \"H\", \"A\", \"\"");
  const Bytes before = ReadFileBytes(ini);
  for (uint32_t nth : {1u, 2u}) {  // the rename table, the update table
    SCOPED_TRACE(nth);
    int status = -1;
    RUN_IN_CHILD(
        {
          const uint32_t h = OpenProfile(0, ini.c_str());
          HostFaultArm(HostFaultOp::kAllocate, nth, HostFaultKind::kFail);
          EndLikeMain(RunUpdateScript(h, u.c_str()));
        },
        &status);
    EXPECT_EQ(status, MSG_NO_MEMORY);
    EXPECT_EQ(OutputLine(), kMessageLines[MSG_NO_MEMORY]);
    EXPECT_EQ(ToHex(ReadFileBytes(ini)), ToHex(before));
  }
}

TEST_F(ScriptFaultTest, UpdateScriptFaultLoop) {
  const std::string u = Script("u.txt",
                               "STRINGTABLE \"G\", \"H\" \"\", \"\" \"H\", \"A\", \"A2\" "
                               "\"H\", \"B\", \"\"");
  // The tables and title lists give message 4; a rename or removal whose change gets no
  // memory fails in the engine: message 3.
  FaultLoop({0, MSG_UPDATE_ERROR, MSG_NO_MEMORY}, MSG_NO_MEMORY, [&](uint32_t nth) {
    const uint32_t h = OpenProfile(0, ini.c_str());
    HostFaultArm(HostFaultOp::kAllocate, nth, HostFaultKind::kFail);
    EndLikeMain(RunUpdateScript(h, u.c_str()));
  });
}

TEST_F(ScriptFaultTest, RcScriptFaultLoop) {
  const std::string rc = Script(
      "s.rc",
      "STRINGTABLE \"G\", \"PROG_VX SHE_VISIBLE\", \"\", \"C\", \"\", \"c.exe\", \"\", \"\", "
      "\"\", \"0 0 0 0 \" \"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\" "
      "\"App\", \"Key\", \"v\" \"SYS_DLLS\", \"Load\", \"JAND\"");
  // A definition whose title list has no memory is skipped; an insert without memory, a
  // group that cannot be found or made for lack of memory and a key write whose request
  // gets no memory end the run with message 1.
  FaultLoop({0, MSG_INI_ERROR}, MSG_INI_ERROR, [&](uint32_t nth) {
    const uint32_t h = OpenProfile(0, ini.c_str());
    HostFaultArm(HostFaultOp::kAllocate, nth, HostFaultKind::kFail);
    EndLikeMain(RunRcScript(h, PROFILE_STATE_CURRENT, rc.c_str()));
  });
}

// A script that cannot be read to its end is an error, not a shorter script. Each read of
// a script of three blocks fails in turn (both scripts are read whole before the profile
// is touched, so the first reads counted are the script's): the update script ends with
// message 3 before it changes anything, the RC script with message 2.
TEST_F(ScriptFaultTest, AScriptReadThatFailsEndsWithTheScriptsMessage) {
  std::string u = "STRINGTABLE \"G\", \"G2\"\n";
  for (int i = 0; u.size() < 9000; ++i) u += "\"none" + std::to_string(i) + "\", \"x\"\n";
  u += "\"\", \"\"\n\"G2\", \"A\", \"\"\n";
  const std::string update = Script("u.txt", u);
  // The RC script's first gap runs over three blocks; its records follow.
  const std::string rc = Script("s.rc", "STRINGTABLE " + std::string(9000, '.') +
                                            " \"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\" "
                                            "\"App\", \"Key\", \"v\"");
  struct Case {
    const char* name;
    int message;
    bool unchanged;  // the update script changes nothing; the RC script keeps what it wrote
    std::function<void(uint32_t)> run;
  } const cases[] = {
      {"update", MSG_UPDATE_ERROR, true,
       [&](uint32_t h) { EndLikeMain(RunUpdateScript(h, update.c_str())); }},
      {"rc", MSG_RC_ERROR, false,
       [&](uint32_t h) { EndLikeMain(RunRcScript(h, PROFILE_STATE_CURRENT, rc.c_str())); }},
  };
  for (const Case& c : cases) {
    int failures = 0;
    for (uint32_t nth = 1; nth <= 12; ++nth) {
      SCOPED_TRACE(std::string(c.name) + " read " + std::to_string(nth));
      std::filesystem::remove(ini);
      MakeProfile();
      const Bytes before = ReadFileBytes(ini);
      int status = -1;
      RUN_IN_CHILD(
          {
            const uint32_t h = OpenProfile(0, ini.c_str());
            HostFaultReset();
            HostFaultArm(HostFaultOp::kRead, nth, HostFaultKind::kFail);
            c.run(h);
            _exit(HostFaultFired() ? 98 : 0);  // 98: the read that failed was no script's
          },
          &status);
      if (status == 0 || status == 98) break;  // past the script's reads
      ++failures;
      EXPECT_EQ(status, c.message);
      EXPECT_EQ(OutputLine(), kMessageLines[c.message]);
      if (c.unchanged) {
        EXPECT_EQ(ToHex(ReadFileBytes(ini)), ToHex(before)) << "nothing was applied";
      }
    }
    EXPECT_GE(failures, 3) << c.name << ": one failure for each block at least";
  }
}

TEST_F(ScriptFaultTest, RcKeyWriteThatFailsEndsWithMessage1) {
  MakeProfile();
  const std::string rc = Script(
      "s.rc",
      "STRINGTABLE \"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\" \"App\", \"Key\", \"v\"");
  int status = -1;
  const Bytes before = ReadFileBytes(ini);
  RUN_IN_CHILD(
      {
        // An existing profile keeps write-through on: each key entry reaches the file alone.
        SetServiceOptions(SERVICE_OPTION_WRITE_THROUGH, 1);
        const uint32_t h = OpenProfile(0, ini.c_str());
        HostFaultArm(HostFaultOp::kWrite, 1, HostFaultKind::kFail, true);
        EndLikeMain(RunRcScript(h, PROFILE_STATE_CURRENT, rc.c_str()));
      },
      &status);
  EXPECT_EQ(status, MSG_INI_ERROR);
  EXPECT_EQ(OutputLine(), kMessageLines[MSG_INI_ERROR]);
  EXPECT_EQ(ReadProfile(ini).count("App"), 0u);
  EXPECT_EQ(ReadFileBytes(ini), before);
}

// A new profile is filled with write-through off: its changes are held and written when the
// profile is closed, so a write that fails there ends the run with message 1, and the file
// holds what it held before the held changes (the empty profile), not half of them.
TEST_F(ScriptFaultTest, HeldWritesOfANewProfileThatFailEndWithMessage1) {
  std::filesystem::remove(ini);
  const std::string rc = Script(
      "s.rc",
      "STRINGTABLE \"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\" \"App\", \"Key\", \"v\"");
  EnvGuard version("ZEL_VERSION", "20.10");
  int status = -1;
  std::string program = "profgen";
  std::string profile = ini;
  std::string script = rc;
  std::vector<char*> argv = {program.data(), profile.data(), script.data()};
  RUN_IN_CHILD(
      {
        ResetProfileService();
        HostFaultReset();
        // The first write is the new file's header, made at once; every later one fails.
        HostFaultArm(HostFaultOp::kWrite, 2, HostFaultKind::kFail, true);
        std::exit(PrintRun(RunProfgen(3, argv.data())));
      },
      &status);
  EXPECT_EQ(status, MSG_INI_ERROR);
  EXPECT_EQ(OutputLine(), kMessageLines[MSG_INI_ERROR]);
  EXPECT_EQ(ReadFileBytes(ini),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The stamp of a profile that needs a new one ("2.1" on a release 2.0 host) cannot be
// written: the run ends with message 1, not as a success, and the old stamp stays.
TEST_F(ScriptFaultTest, StampThatCannotBeWrittenEndsWithMessage1) {
  struct Case {
    const char* what;
    bool noSpace;  // else every write fails
  } const cases[] = {{"no free space", true}, {"writes fail", false}};
  EnvGuard version("ZEL_VERSION", "20.00");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(ini);
    MakeProfile();
    std::string program = "profgen";
    std::string profile = ini;
    std::vector<char*> argv = {program.data(), profile.data()};
    int status = -1;
    RUN_IN_CHILD(
        {
          ResetProfileService();
          if (c.noSpace) {
            HostFaultSetFreeSpace(0);
          } else {
            HostFaultArm(HostFaultOp::kWrite, 1, HostFaultKind::kFail, true);
          }
          std::exit(PrintRun(RunProfgen(2, argv.data())));
        },
        &status);
    EXPECT_EQ(status, MSG_INI_ERROR);
    EXPECT_EQ(OutputLine(), kMessageLines[MSG_INI_ERROR]);
    EXPECT_EQ(ReadProfile(ini).at("VX_INFO").at("Version"), Text("2.1"));
  }
}

// The whole run: every allocation of the driver and its phases failed in turn. The work
// area and the update script's tables give message 4, the profile's image message 1, a
// change of the update script that gets no memory message 3.
TEST_F(ScriptFaultTest, WholeRunFaultLoop) {
  Script("s.rc",
         "STRINGTABLE \"G\", \"PROG_VX SHE_VISIBLE\", \"\", \"C\", \"\", \"c.exe\", \"\", \"\", "
         "\"\", \"0 0 0 0 \"");
  Script("u.txt", "STRINGTABLE \"G\", \"H\" \"\", \"\" \"H\", \"A\", \"\"");
  EnvGuard version("ZEL_VERSION", "20.10");
  FaultLoop({0, MSG_INI_ERROR, MSG_UPDATE_ERROR, MSG_NO_MEMORY}, MSG_NO_MEMORY, [&](uint32_t nth) {
    ResetProfileService();
    std::string program = "profgen";
    std::string profile = ini;
    std::string rc = dir.File("s.rc");
    std::string u = dir.File("u.txt");
    char* argv[] = {program.data(), profile.data(), rc.data(), u.data()};
    HostFaultArm(HostFaultOp::kAllocate, nth, HostFaultKind::kFail);
    std::exit(PrintRun(RunProfgen(4, argv)));
  });
}

// Every program-list change and module-list write of the phases, with the writes failing
// from the change on: a failure of the host is no refusal, so the run ends with the
// phase's message and a line on standard error naming what was not changed and why, and
// the file is as before the change (each change is one unit). Without the fault each run
// succeeds.
TEST_F(ScriptFaultTest, AChangeThatFailsInTheHostEndsTheRunWithItsPhasesMessage) {
  const std::string errFile = dir.File("err.txt");
  const std::string insert = Script(
      "insert.rc",
      "STRINGTABLE \"G\", \"PROG_VX SHE_VISIBLE\", \"\", \"C\", \"\", \"c.exe\", \"\", \"\", "
      "\"\", \"0 0 0 0 \"");
  const std::string modules =
      Script("modules.rc", "STRINGTABLE \"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"");
  const std::string renameGroup = Script("group.txt", "STRINGTABLE \"G\", \"H\"");
  const std::string renameProgram =
      Script("program.txt", "STRINGTABLE \"\", \"\" \"G\", \"A\", \"A2\"");
  const std::string removeProgram =
      Script("remove.txt", "STRINGTABLE \"\", \"\" \"G\", \"B\", \"\"");
  struct Case {
    const char* name;
    int message;
    std::string what;  // the line up to the reason
    std::function<void(uint32_t)> run;
  } const cases[] = {
      {"insert", MSG_INI_ERROR,
       insert + ":1:46: cannot add program \"C\" to the group \"G\" in " + ini,
       [&](uint32_t h) { EndLikeMain(RunRcScript(h, PROFILE_STATE_CURRENT, insert.c_str())); }},
      {"module list", MSG_INI_ERROR,
       ini + ": cannot write back the module list \"Load\" of application \"SYS_DLLS\"",
       [&](uint32_t h) { EndLikeMain(RunRcScript(h, PROFILE_STATE_CURRENT, modules.c_str())); }},
      {"group rename", MSG_UPDATE_ERROR, ini + ": cannot rename the group \"G\" to \"H\"",
       [&](uint32_t h) { EndLikeMain(RunUpdateScript(h, renameGroup.c_str())); }},
      {"program rename", MSG_UPDATE_ERROR,
       ini + ": cannot rename the program \"A\" of the group \"G\" to \"A2\"",
       [&](uint32_t h) { EndLikeMain(RunUpdateScript(h, renameProgram.c_str())); }},
      {"program removal", MSG_UPDATE_ERROR,
       ini + ": cannot remove the program \"B\" from the group \"G\"",
       [&](uint32_t h) { EndLikeMain(RunUpdateScript(h, removeProgram.c_str())); }},
      {"Main/Utilities fix-up", MSG_INI_ERROR, ini + ": cannot hide the empty group \"Main\"",
       [&](uint32_t h) { EndLikeMain(RunMainUtilitiesFixUp(h)); }},
  };
  for (const Case& c : cases) {
    for (const bool fail : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fail ? " failing" : " sound"));
      std::filesystem::remove(ini);
      MakeProfile();
      {
        const uint32_t h = OpenProfile(0, ini.c_str());
        EXPECT_EQ(WriteProfileString(h, "SYS_DLLS", "Load", "JAND VUK"), 1u);
        CloseSetUp(h);
      }
      const Bytes before = ReadFileBytes(ini);
      int status = -1;
      RUN_IN_CHILD(
          {
            if (std::freopen(errFile.c_str(), "w", stderr) == nullptr) _exit(99);
            SetServiceOptions(SERVICE_OPTION_WRITE_THROUGH, 1);
            NoteProfileBefore(ini.c_str());
            const uint32_t h = OpenProfile(0, ini.c_str());
            HostFaultReset();
            if (fail) HostFaultArm(HostFaultOp::kWrite, 1, HostFaultKind::kFail, true);
            c.run(h);
            std::fflush(stderr);
          },
          &status);
      std::ifstream err(errFile, std::ios::binary);
      const std::string errText((std::istreambuf_iterator<char>(err)),
                                std::istreambuf_iterator<char>());
      if (!fail) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(errText, "");
        EXPECT_NE(ToHex(ReadFileBytes(ini)), ToHex(before)) << "the change was made";
        continue;
      }
      EXPECT_EQ(status, c.message);
      EXPECT_EQ(OutputLine(), kMessageLines[c.message]);
      EXPECT_EQ(errText,
                "profgen: " + c.what + ": a write to the file failed; the profile is unchanged\n");
      EXPECT_EQ(ToHex(ReadFileBytes(ini)), ToHex(before));
    }
  }
}

// A change the list's rules refuse stays a skip: a rename to a title already in the group
// ends the run as a success and leaves the file as it was.
TEST_F(ScriptFaultTest, AChangeTheListRefusesIsSkipped) {
  std::filesystem::remove(ini);
  {
    const uint32_t h = OpenStamped();
    const EntryHandle g = AddGroup(h, "G");
    AddProgram(h, g, "A");
    AddProgram(h, g, "B");
    CloseSetUp(h);
  }
  const std::string u = Script("dup.txt", "STRINGTABLE \"\", \"\" \"G\", \"A\", \"B\"");
  const Bytes before = ReadFileBytes(ini);
  int status = -1;
  RUN_IN_CHILD(
      {
        SetServiceOptions(SERVICE_OPTION_WRITE_THROUGH, 1);
        const uint32_t h = OpenProfile(0, ini.c_str());
        EndLikeMain(RunUpdateScript(h, u.c_str()));
      },
      &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ToHex(ReadFileBytes(ini)), ToHex(before));
}

}  // namespace

}  // namespace profkit
