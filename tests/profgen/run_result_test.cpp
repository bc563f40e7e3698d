// What a run of PROFGEN says, as data: RunProfgen returns it and prints nothing, the test's
// process goes on after a failure, and PrintRun prints it byte for byte as the built profgen
// prints the same run (standard output, standard error, exit status).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "profgen/messages.h"
#include "profgen/profgen_driver.h"
#include "profgen/profgen_lines.h"
#include "service/service_fixture.h"
#include "support/bytes.h"
#include "support/env_guard.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

// Each run goes through RunProfgen inside the test process, and the returned ProfgenResult is
// checked field by field. The same result is then printed with PrintRun and compared with a run of
// the built program on the same arguments. Both runs start without a profile file and see the same
// ZEL_VERSION, so a difference in output or exit status comes from the two paths and not from
// their starting state. The help request has a test of its own, since its text is printed during
// the run.
const char kEnd[] = "\"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\"\n";

// Ten empty fields end the program definitions, so what follows is read as key records of three
// fields. Each record carries one commented keyword and so earns one warning: n = 23 gives A0 to
// A22 and 23 warnings.
std::string ManyCommentKeywords(int n) {
  std::string s = std::string("STRINGTABLE\n") + kEnd;
  for (int i = 0; i < n; ++i) s += "/*REPLACEMODE*/ \"A" + std::to_string(i) + "\", \"K\", \"V\"\n";
  return s;
}

class RunResultTest : public ServiceTest {
 protected:
  // Must stay declared before ini and rc, whose initializers call it.
  TempDir dir;
  std::string ini = dir.File("p.ini");
  std::string rc = dir.File("s.rc");

  void Put(const std::string& script) {
    // A failed ASSERT returns from Put only; the calling test goes on.
    ASSERT_TRUE(WriteFileBytes(rc, Bytes(script.begin(), script.end())));
  }

  // The run in this process; nothing may reach standard output or standard error.
  ProfgenResult RunHere(std::vector<std::string> args) {
    // State left in the service by an earlier run would otherwise carry over into this one.
    ResetProfileService();
    std::filesystem::remove(ini);
    args.insert(args.begin(), "profgen");
    // The pointers refer into the strings of args, so the program name is inserted first and args
    // must not change afterwards. The closing null is not counted in the argument count.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ProfgenResult run = RunProfgen(static_cast<int>(args.size()), argv.data());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ResetProfileService();
    return run;
  }

  // The same run printed as main prints it, against the program's own run (in the same
  // environment).
  void ExpectPrintedAsTheProgramPrints(const ProfgenResult& run, std::vector<std::string> args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = PrintRun(run);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // The run in this process may have left a profile behind. Without the removal the program
    // would meet an existing profile, and text such as the note on a new profile could differ.
    std::filesystem::remove(ini);
    const ProgramResult program = RunBuiltProgram(kProfgen, args, {});
    EXPECT_EQ(status, program.exitStatus);
    EXPECT_EQ(out, program.out);
    EXPECT_EQ(err, program.err);
  }
};

TEST_F(RunResultTest, AFailureAtAPlaceComesBackWithTheWarningsBeforeIt) {
  EnvGuard version("ZEL_VERSION", "20.10");
  Put("STRINGTABLE /*REPLACEMODE*/ \"G\", \"PROG_BAD\", \"\", \"A\", \"\", \"a.exe\", \"\", \"\", "
      "\"\", \"0 0 0 0\"\n");
  const ProfgenResult run = RunHere({ini, rc});
  EXPECT_EQ(run.message, MSG_RC_ERROR);
  ASSERT_EQ(run.warnings.size(), 1u);
  EXPECT_EQ(run.warnings[0].place, rc + ":1:15");  // the keyword
  EXPECT_NE(run.warnings[0].text.find("\"REPLACEMODE\" inside a comment"), std::string::npos);
  EXPECT_TRUE(run.held.empty());
  EXPECT_EQ(run.failurePlace, rc + ":1:35");  // the kind field
  EXPECT_EQ(run.failure.rfind("unknown kind word \"PROG_BAD\"", 0), 0u) << run.failure;
  EXPECT_EQ(run.profileNote,
            "; the new profile " + ini + " stays behind with what was written before this point");
  ExpectPrintedAsTheProgramPrints(run, {ini, rc});
}

TEST_F(RunResultTest, EachKindOfEndComesBackAsData) {
  EnvGuard version("ZEL_VERSION", "20.10");
  const struct {
    const char* name;
    std::string script;
    std::vector<std::string> args;  // after the program name; RC stands for the script
    int message;
    size_t warnings;
    size_t held;
    bool placed;  // the failure has a place in the script
  } cases[] = {
      {"success", ManyCommentKeywords(1), {"INI", "RC"}, MSG_SUCCESS, 1, 0, false},
      {"warnings past the limit",
       ManyCommentKeywords(23),
       {"INI", "RC"},
       MSG_SUCCESS,
       20,
       1,
       false},
      {"no keyword", "\"a\" \"b\"", {"INI", "RC"}, MSG_INI_ERROR, 0, 0, false},
      {"invalid parameters", "", {"INI", "RC", "-V", "x"}, MSG_INVALID_PARAMETERS, 0, 0, false},
      {"version gate", "", {"INI", "RC"}, MSG_WRONG_VERSION, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives to the end of the round, so the built program inherits the same version as the run in
    // this process.
    EnvGuard host("ZEL_VERSION", c.message == MSG_WRONG_VERSION ? "19.00" : "20.10");
    Put(c.script);
    std::vector<std::string> args = c.args;
    // The paths exist only once the fixture does, so the table names them by placeholder; other
    // arguments pass unchanged.
    for (std::string& a : args) a = a == "INI" ? ini : a == "RC" ? rc : a;
    const ProfgenResult run = RunHere(args);
    EXPECT_EQ(run.message, c.message);
    EXPECT_EQ(run.warnings.size(), c.warnings);
    EXPECT_EQ(run.held.size(), c.held);
    if (c.held != 0) {
      // 23 warnings less the 20 listed leave 3, gathered in one entry because they are of one
      // kind.
      EXPECT_EQ(run.held[0].count, 3u);
      EXPECT_EQ(run.held[0].kind, "mode keyword inside a comment");
    }
    EXPECT_EQ(run.failure.empty(), c.message == MSG_SUCCESS);
    EXPECT_EQ(!run.failurePlace.empty(), c.placed);
    ExpectPrintedAsTheProgramPrints(run, args);
  }
}

TEST_F(RunResultTest, HelpIsAnsweredAloneAndPrintsNothingMore) {
  std::string program = "profgen";
  std::string help = "--help";
  // RunHere can't serve here, as it expects empty standard output.
  char* argv[] = {program.data(), help.data(), nullptr};
  testing::internal::CaptureStdout();
  const ProfgenResult run = RunProfgen(2, argv);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("usage: profgen PROFILE", 0), 0u);
  EXPECT_EQ(run.message, -1);
  EXPECT_EQ(run.status, 0);
  // The usage text is already out, so printing the result must add nothing and only hand back
  // status 0.
  testing::internal::CaptureStdout();
  EXPECT_EQ(PrintRun(run), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace

}  // namespace profkit
