// End-to-end runs of build/bin/profgen: the argument forms, the switch rule, the path limit
// and the version gate, each with ZEL_VERSION set for the run, checking the exit status and
// the exact output line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

const std::string kProfgen = std::string(PROFKIT_BIN_DIR) + "/profgen";

// The output line of each message: the text, one blank, the line end.
const char* const kLines[] = {
    "PROFGEN.EXE - Successful completion \n",
    "PROFGEN.EXE - Error in INI file \n",
    "PROFGEN.EXE - Error in RC file \n",
    "PROFGEN.EXE - Error in update file \n",
    "PROFGEN.EXE - Error when allocating memory \n",
    "PROFGEN.EXE - Error - invalid parameters \n",
    "PROFGEN.EXE - Error - wrong OS version \n",
};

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
};

const CliCase kCliCases[] = {
    // How many arguments.
    {"no_arguments", {}, "20.10", kInvalid},
    {"five_arguments", {"x.ini", "s.rc", "u.txt", "-V", "-V"}, "20.10", kInvalid},
    // The profile alone must exist; with a script it need not.
    {"profile_only", {"x.ini"}, "20.10", kPasses},
    {"profile_only_missing", {"new.ini"}, "20.10", kInvalid},
    {"profile_only_missing_wrong_host", {"new.ini"}, "20.80", kInvalid},  // arguments first
    {"profile_and_rc", {"x.ini", "s.rc"}, "20.10", kPasses},
    {"new_profile_and_rc", {"new.ini", "s.rc"}, "20.10", kPasses},
    {"rc_missing", {"x.ini", "none.rc"}, "20.10", kInvalid},
    {"rc_missing_wrong_host", {"x.ini", "none.rc"}, "20.80", kInvalid},
    {"switch_in_rc_place", {"x.ini", "-V"}, "20.10", kInvalid},
    {"update_script", {"x.ini", "s.rc", "u.txt"}, "20.10", kPasses},
    {"update_missing", {"x.ini", "s.rc", "none.txt"}, "20.10", kInvalid},
    // Third place: a switch, or else an update script that must exist.
    {"switch_dash_lower", {"x.ini", "s.rc", "-v"}, "20.80", kPasses},
    {"switch_slash_upper_rest_ignored", {"x.ini", "s.rc", "/Vanything"}, "20.80", kPasses},
    {"switch_slash_lower", {"x.ini", "s.rc", "/v"}, "20.80", kPasses},
    {"switch_named_like_a_file", {"x.ini", "s.rc", "-Vx.txt"}, "20.80", kPasses},
    {"letter_without_prefix", {"x.ini", "s.rc", "V"}, "20.10", kInvalid},
    {"dash_alone", {"x.ini", "s.rc", "-"}, "20.10", kInvalid},
    {"dash_file_is_an_update_script", {"x.ini", "s.rc", "-x"}, "20.10", kPasses},
    {"dash_file_does_not_open_the_gate", {"x.ini", "s.rc", "-x"}, "20.80", kWrongHost},
    {"dash_name_missing", {"x.ini", "s.rc", "-y"}, "20.10", kInvalid},
    // Fourth place: only a switch.
    {"update_and_switch", {"x.ini", "s.rc", "u.txt", "-V"}, "20.80", kPasses},
    {"two_switches", {"x.ini", "s.rc", "-V", "-V"}, "20.80", kPasses},
    {"fourth_plain_letter", {"x.ini", "s.rc", "u.txt", "V"}, "20.10", kInvalid},
    {"fourth_a_file", {"x.ini", "s.rc", "u.txt", "u.txt"}, "20.10", kInvalid},
    {"fourth_wrong_letter", {"x.ini", "s.rc", "u.txt", "/x"}, "20.10", kInvalid},
    {"update_missing_with_switch", {"x.ini", "s.rc", "none.txt", "-V"}, "20.80", kInvalid},
    // Path lengths: up to 1023 bytes.
    {"rc_path_1023", {"x.ini", "<1023>"}, "20.10", kPasses},
    {"rc_path_1024", {"x.ini", "<1024>"}, "20.10", kInvalid},
    {"profile_path_1023", {"<1023>"}, "20.10", kTooShort},
    {"profile_path_1024", {"<1024>"}, "20.10", kInvalid},
    {"new_profile_path_1024", {"<1024>", "s.rc"}, "20.10", kInvalid},
    {"update_path_1024", {"x.ini", "s.rc", "<1024>"}, "20.10", kInvalid},
    // The gate: version / 10 must be 512 ("2.0") or 513 ("2.1").
    {"host_20_00", {"x.ini", "s.rc"}, "20.00", kPasses},
    {"host_20_09", {"x.ini", "s.rc"}, "20.09", kPasses},
    {"host_20_10", {"x.ini", "s.rc"}, "20.10", kPasses},
    {"host_20_19", {"x.ini", "s.rc"}, "20.19", kPasses},
    {"host_20_20", {"x.ini", "s.rc"}, "20.20", kWrongHost},
    {"host_20_80", {"x.ini", "s.rc"}, "20.80", kWrongHost},
    {"host_20_80_with_update", {"x.ini", "s.rc", "u.txt"}, "20.80", kWrongHost},
    {"host_20_80_profile_only", {"x.ini"}, "20.80", kWrongHost},
    {"host_20_80_switched_off", {"x.ini", "s.rc", "-V"}, "20.80", kPasses},
    {"host_19_255", {"x.ini", "s.rc"}, "19.255", kWrongHost},
    {"host_19_255_switched_off", {"x.ini", "s.rc", "/v"}, "19.255", kPasses},
    {"host_decimal_5120", {"x.ini", "s.rc"}, "5120", kPasses},
    {"host_decimal_5119", {"x.ini", "s.rc"}, "5119", kWrongHost},
    {"host_decimal_5139", {"x.ini", "s.rc"}, "5139", kPasses},
    {"host_decimal_5140", {"x.ini", "s.rc"}, "5140", kWrongHost},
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
  EXPECT_EQ(r.out, kLines[c.message]);
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Runs, ProfgenCliTest, ::testing::ValuesIn(kCliCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProfgenCliPlainTest, NoArgumentsFromAnyDirectory) {
  ProgramResult r = RunBuiltProgram(kProfgen, {}, {});
  EXPECT_EQ(r.exitStatus, 5);
  EXPECT_EQ(r.out, "PROFGEN.EXE - Error - invalid parameters \n");
}

}  // namespace
