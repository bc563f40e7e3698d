// End-to-end runs of build/bin/profgen: the argument forms, the switch rule, the path limit
// and the version gate, each with ZEL_VERSION set for the run, checking the exit status and
// the exact output line.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "profgen/profgen_lines.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

constexpr int kInvalid = 5;
constexpr int kWrongHost = 6;
// A run that passes the argument check, the gate and the start-up: the profile is opened
// (or created), stamped and closed, message 0.
constexpr int kPasses = 0;
// The files made by MakePathOfLength hold the keyword STRINGTABLE alone: an empty script,
// and too short for a profile (message 1).
constexpr int kTooShort = 1;

struct CliCase {
  const char* name;
  std::vector<std::string> args;  // "<1023>" / "<1024>": an existing path of that many bytes
  const char* version;            // ZEL_VERSION for the run; nullptr: unset
  int message;
  // Standard error: nothing for a success; for a failure one line "profgen: ..." that
  // holds this text.
  const char* err = "";
};

constexpr const char* kGateLine =
    " (ZEL_VERSION) is neither release 2.0 (20.00 to 20.09) nor release 2.1 (20.10 to 20.19); "
    "the switch -V turns this check off";

const CliCase kCliCases[] = {
    // How many arguments.
    {"no_arguments",
     {},
     "20.10",
     kInvalid,
     "expected 1 to 4 arguments, got 0 (see: profgen --help)"},
    {"five_arguments", {"x.ini", "s.rc", "u.txt", "-V", "-V"}, "20.10", kInvalid, "got 5"},
    // The profile alone must exist; with a script it need not.
    {"profile_only", {"x.ini"}, "20.10", kPasses},
    {"profile_only_missing",
     {"new.ini"},
     "20.10",
     kInvalid,
     "new.ini: profile: no such file (a new profile needs an RC script)"},
    {"profile_only_missing_wrong_host",
     {"new.ini"},
     "20.80",
     kInvalid,
     "new.ini: profile: no such file"},  // arguments first
    {"profile_and_rc", {"x.ini", "s.rc"}, "20.10", kPasses},
    {"new_profile_and_rc", {"new.ini", "s.rc"}, "20.10", kPasses},
    {"rc_missing", {"x.ini", "none.rc"}, "20.10", kInvalid, "none.rc: RC script: no such file"},
    {"rc_missing_wrong_host",
     {"x.ini", "none.rc"},
     "20.80",
     kInvalid,
     "none.rc: RC script: no such file"},
    {"switch_in_rc_place", {"x.ini", "-V"}, "20.10", kInvalid, "-V: RC script: no such file"},
    {"update_script", {"x.ini", "s.rc", "u.txt"}, "20.10", kPasses},
    {"update_missing",
     {"x.ini", "s.rc", "none.txt"},
     "20.10",
     kInvalid,
     "none.txt: update script: no such file"},
    // Third place: a switch, or else an update script that must exist.
    {"switch_dash_lower", {"x.ini", "s.rc", "-v"}, "20.80", kPasses},
    {"switch_slash_upper_rest_ignored", {"x.ini", "s.rc", "/Vanything"}, "20.80", kPasses},
    {"switch_slash_lower", {"x.ini", "s.rc", "/v"}, "20.80", kPasses},
    {"switch_named_like_a_file", {"x.ini", "s.rc", "-Vx.txt"}, "20.80", kPasses},
    {"letter_without_prefix",
     {"x.ini", "s.rc", "V"},
     "20.10",
     kInvalid,
     "V: update script: no such file"},
    {"dash_alone", {"x.ini", "s.rc", "-"}, "20.10", kInvalid, "-: update script: no such file"},
    {"dash_file_is_an_update_script", {"x.ini", "s.rc", "-x"}, "20.10", kPasses},
    {"dash_file_does_not_open_the_gate",
     {"x.ini", "s.rc", "-x"},
     "20.80",
     kWrongHost,
     "host version 20.80"},
    {"dash_name_missing",
     {"x.ini", "s.rc", "-y"},
     "20.10",
     kInvalid,
     "-y: update script: no such file"},
    // Fourth place: only a switch.
    {"update_and_switch", {"x.ini", "s.rc", "u.txt", "-V"}, "20.80", kPasses},
    {"two_switches", {"x.ini", "s.rc", "-V", "-V"}, "20.80", kPasses},
    {"fourth_plain_letter",
     {"x.ini", "s.rc", "u.txt", "V"},
     "20.10",
     kInvalid,
     "V: the fourth argument must be the switch -V"},
    {"fourth_a_file",
     {"x.ini", "s.rc", "u.txt", "u.txt"},
     "20.10",
     kInvalid,
     "u.txt: the fourth argument must be the switch -V"},
    {"fourth_wrong_letter",
     {"x.ini", "s.rc", "u.txt", "/x"},
     "20.10",
     kInvalid,
     "/x: the fourth argument"},
    {"update_missing_with_switch",
     {"x.ini", "s.rc", "none.txt", "-V"},
     "20.80",
     kInvalid,
     "none.txt: update script: no such file"},
    // Path lengths: up to 1023 bytes.
    {"rc_path_1023", {"x.ini", "<1023>"}, "20.10", kPasses},
    {"rc_path_1024",
     {"x.ini", "<1024>"},
     "20.10",
     kInvalid,
     ": RC script: path longer than 1023 bytes"},
    {"profile_path_1023",
     {"<1023>"},
     "20.10",
     kTooShort,
     ": not a profile: 11 bytes, shorter than the 20-byte header; the profile is unchanged"},
    {"profile_path_1024", {"<1024>"}, "20.10", kInvalid, ": profile: path longer than 1023 bytes"},
    {"new_profile_path_1024",
     {"<1024>", "s.rc"},
     "20.10",
     kInvalid,
     ": profile: path longer than 1023 bytes"},
    {"update_path_1024",
     {"x.ini", "s.rc", "<1024>"},
     "20.10",
     kInvalid,
     ": update script: path longer than 1023 bytes"},
    // The gate: version / 10 must be 512 ("2.0") or 513 ("2.1").
    {"host_20_00", {"x.ini", "s.rc"}, "20.00", kPasses},
    {"host_20_09", {"x.ini", "s.rc"}, "20.09", kPasses},
    {"host_20_10", {"x.ini", "s.rc"}, "20.10", kPasses},
    {"host_20_19", {"x.ini", "s.rc"}, "20.19", kPasses},
    {"host_20_20", {"x.ini", "s.rc"}, "20.20", kWrongHost, "host version 20.20"},
    {"host_20_80", {"x.ini", "s.rc"}, "20.80", kWrongHost, "host version 20.80"},
    {"host_20_80_with_update",
     {"x.ini", "s.rc", "u.txt"},
     "20.80",
     kWrongHost,
     "host version 20.80"},
    {"host_20_80_profile_only", {"x.ini"}, "20.80", kWrongHost, "host version 20.80"},
    {"host_20_80_switched_off", {"x.ini", "s.rc", "-V"}, "20.80", kPasses},
    {"host_19_255", {"x.ini", "s.rc"}, "19.255", kWrongHost, "host version 19.255"},
    {"host_19_255_switched_off", {"x.ini", "s.rc", "/v"}, "19.255", kPasses},
    {"host_decimal_5120", {"x.ini", "s.rc"}, "5120", kPasses},
    {"host_decimal_5119", {"x.ini", "s.rc"}, "5119", kWrongHost, "host version 19.255"},
    {"host_decimal_5139", {"x.ini", "s.rc"}, "5139", kPasses},
    {"host_decimal_5140", {"x.ini", "s.rc"}, "5140", kWrongHost, "host version 20.20"},
    {"host_unset_is_20_10", {"x.ini", "s.rc"}, nullptr, kPasses},
    {"host_malformed_is_20_10", {"x.ini", "s.rc"}, "twenty", kPasses},
};

// An existing file whose path, relative to dir, is exactly length bytes: directories of
// 200-character names, then a file name for the rest.
std::string MakePathOfLength(const std::filesystem::path& dir, size_t length) {
  std::string rel;
  while (length - rel.size() > 250) rel += std::string(200, 'd') + "/";
  std::filesystem::create_directories(dir / rel);
  rel += std::string(length - rel.size(), 'f');
  std::ofstream(dir / rel) << "STRINGTABLE";
  return rel;
}

class ProfgenCliTest : public ::testing::TestWithParam<CliCase> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path.empty());
    // An empty profile: signature, no applications, file end 20, empty free list.
    const char empty[20] = {'\xff', '\xff', '\xff', '\xff', 0, 0, 0, 0, 20, 0,
                            0,      0,      0,      0,      0, 0, 0, 0, 0,  0};
    std::ofstream(dir_.File("x.ini"), std::ios::binary).write(empty, sizeof empty);
    std::ofstream(dir_.File("s.rc")) << "STRINGTABLE\nBEGIN\nEND\n";
    std::ofstream(dir_.File("u.txt")) << "STRINGTABLE\nBEGIN\nEND\n";
    std::ofstream(dir_.File("-x")) << "STRINGTABLE\nBEGIN\nEND\n";
  }

  TempDir dir_;
};

TEST_P(ProfgenCliTest, ExitStatusAndLine) {
  const CliCase& c = GetParam();
  std::vector<std::string> args = c.args;
  for (std::string& a : args) {
    if (a == "<1023>") a = MakePathOfLength(dir_.path, 1023);
    if (a == "<1024>") a = MakePathOfLength(dir_.path, 1024);
  }
  std::optional<std::string> version;
  if (c.version != nullptr) version = c.version;
  ProgramResult r = RunBuiltProgram(kProfgen, args, {{"ZEL_VERSION", version}}, dir_.path);
  EXPECT_EQ(r.exitStatus, c.message);
  EXPECT_EQ(r.out, kMessageLines[c.message]);
  if (c.message == 0) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_EQ(r.err.rfind("profgen: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.message == kWrongHost) {
      EXPECT_NE(r.err.find(kGateLine), std::string::npos) << r.err;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, ProfgenCliTest, ::testing::ValuesIn(kCliCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What is a switch on this host: "-V"/"-v"-led, or "/V"/"/v"-led with no further "/". An
// absolute path whose first letter is "v" is an update script: it runs (its rename shows),
// and it does not turn the version gate off.
TEST(ProfgenSwitchTest, SlashLedArgumentIsASwitchOnlyWithoutAFurtherSlash) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  // An update script under /var/tmp, the place such a path most often names.
  char name[] = "/var/tmp/profgen-u-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) GTEST_SKIP() << "/var/tmp is not writable here";
  ::close(fd);
  const std::string update = name;
  std::ofstream(update) << "STRINGTABLE \"Tools\", \"Renamed\" \"\", \"\"";
  std::ofstream(dir.File("s.rc"))
      << "STRINGTABLE \"Tools\", \"PROG_VX SHE_VISIBLE\", \"\", \"Ed\", \"\", \"\", \"\", \"\", "
         "\"\", \"0 0 0 0 \"";
  const struct {
    std::string third;
    bool isSwitch;
  } cases[] = {
      {update, false}, {"/V", true},  {"/version", true},
      {"-v", true},    {"-Vx", true}, {"/v/x", false},  // a further "/": a path, and no such file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.third);
    const std::string ini = dir.File("x.ini");
    std::filesystem::remove(ini);
    // The gate is off only for a switch: on a host of no release class a path gives 6
    // (or 5 when it names nothing: the argument check comes first).
    ProgramResult r =
        RunBuiltProgram(kProfgen, {"x.ini", "s.rc", c.third}, {{"ZEL_VERSION", "20.80"}}, dir.path);
    const bool exists = std::filesystem::exists(c.third);
    EXPECT_EQ(r.exitStatus, c.isSwitch ? 0 : (exists ? kWrongHost : kInvalid)) << r.err;
    // On a release 2.1 host the update script runs before the RC script: the group the RC
    // script makes is new, so nothing is renamed either way, but a script that is not there
    // is an invalid parameter.
    std::filesystem::remove(ini);
    r = RunBuiltProgram(kProfgen, {"x.ini", "s.rc", c.third}, {{"ZEL_VERSION", "20.10"}}, dir.path);
    EXPECT_EQ(r.exitStatus, c.isSwitch || exists ? 0 : kInvalid) << r.err;
  }
  // The update script at the absolute path runs: over a profile that holds the group it
  // renames, the group gets its new title.
  ASSERT_EQ(
      RunBuiltProgram(kProfgen, {"x.ini", "s.rc"}, {{"ZEL_VERSION", "20.10"}}, dir.path).exitStatus,
      0);
  const ProgramResult r =
      RunBuiltProgram(kProfgen, {"x.ini", "s.rc", update}, {{"ZEL_VERSION", "20.10"}}, dir.path);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  std::ifstream in(dir.File("x.ini"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("Renamed"), std::string::npos);
  std::filesystem::remove(update);
}

// --help and --version are answered only as the sole argument, on standard output, with
// status 0; in any other place they are ordinary arguments (a profile or script name), and a
// profile named
// "--help" is not created.
TEST(ProfgenCliPlainTest, HelpAndVersionOnlyAlone) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  ProgramResult r = RunBuiltProgram(kProfgen, {"--version"}, {}, dir.path);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.out, "profgen (profkit) 0.2.0\nwrites the classic profile format\n");
  EXPECT_EQ(r.err, "");
  r = RunBuiltProgram(kProfgen, {"--help"}, {}, dir.path);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.out.rfind("usage: profgen PROFILE [RC-SCRIPT", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
  std::ofstream(dir.File("x.rc")) << "STRINGTABLE";
  r = RunBuiltProgram(kProfgen, {"--help", "x.rc"}, {}, dir.path);
  EXPECT_EQ(r.exitStatus, kInvalid);
  EXPECT_EQ(r.out, kMessageLines[kInvalid]);
  EXPECT_EQ(r.err,
            "profgen: --help: an option only as the sole argument; a new profile of that name is "
            "not created (name it ./--help)\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("--help")));
  r = RunBuiltProgram(kProfgen, {"./--help", "x.rc"}, {}, dir.path);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.File("--help")));
}

// A message line that cannot be written is a failure: a successful run becomes status 2,
// a failed one keeps its number; both say so on standard error.
TEST(ProfgenCliPlainTest, UnwritableStandardOutputIsAFailure) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  std::ofstream(dir.File("s.rc")) << "STRINGTABLE";
  for (const auto& [args, status, line] :
       {std::tuple<std::vector<std::string>, int, std::string>{
            {"x.ini", "s.rc"}, 2, "profgen: standard output: cannot write: disk full\n"},
        {{"none.ini"},
         kInvalid,
         "profgen: none.ini: profile: no such file (a new profile needs an RC script)\n"
         "profgen: standard output: cannot write: disk full\n"}}) {
    const std::string command = "cd '" + dir.path.string() + "' && ZEL_VERSION=20.10 '" + kProfgen +
                                "' " + args[0] + (args.size() > 1 ? " " + args[1] : "") +
                                " >/dev/full 2>err.txt";
    const int rc = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), status);
    std::ifstream in(dir.File("err.txt"));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              line);
  }
}

TEST(ProfgenCliPlainTest, NoArgumentsFromAnyDirectory) {
  ProgramResult r = RunBuiltProgram(kProfgen, {}, {});
  EXPECT_EQ(r.exitStatus, 5);
  EXPECT_EQ(r.out, "PROFGEN.EXE - Error - invalid parameters \n");
}

}  // namespace

}  // namespace profkit
