// End-to-end runs of build/bin/profgen: open or create the profile, classify it, stamp it by
// the host's release class, close it. Each case checks the output line, the exit status and
// the exact bytes left in the file.
#include <gtest/gtest.h>

#include <string>

#include "support/bytes.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

const std::string kProfgen = std::string(PROFKIT_BIN_DIR) + "/profgen";
const std::string kSuccess = "PROFGEN.EXE - Successful completion \n";
const std::string kIniError = "PROFGEN.EXE - Error in INI file \n";

// The empty profile: signature, no applications, fileEnd 20, empty free list.
const char* kEmptyProfile = "ffffffff 00000000 14000000 00000000 00000000";

// A profile written from scratch by the store holding only VX_INFO/Version = <stamp>:
// blocks in order of creation, names exactly their length.
std::string StoreStamped(const std::string& stampHex) {
  return "ffffffff 14000000 54000000 00000000 00000000"   // header: firstApp 20, fileEnd 84
         "00000000 30000000 00000000 0800 0800 28000000"  // 20 app: first key 48, name at 40
         "56585f494e464f00"                               // 40 "VX_INFO"
         "00000000 00000000 0800 0800 48000000"           // 48 key: name 8 bytes at 72
         "0400 0400 50000000"                             //    value cap 4, len 4, at 80
         "56657273696f6e00"                               // 72 "Version"
         + stampHex;                                      // 80 the stamp with its NUL
}

// The same content laid out as the down-converter writes it: records strictly in sequence,
// one padding byte after each name.
std::string ConverterStamped(const std::string& stampHex) {
  return "ffffffff 14000000 56000000 00000000 00000000"   // header: firstApp 20, fileEnd 86
         "00000000 31000000 00000000 0800 0800 28000000"  // 20 app: first key 49, name at 40
         "56585f494e464f00 00"                            // 40 "VX_INFO", pad
         "00000000 00000000 0800 0800 49000000"           // 49 key: name at 73
         "0400 0400 52000000"                             //    value cap 4, len 4, at 82
         "56657273696f6e00 00"                            // 73 "Version", pad
         + stampHex;                                      // 82 the stamp with its NUL
}

// Two applications, "Colors"/"Back" = "0 0 0" first, then VX_INFO/Version (store layout).
std::string TwoAppsStamped(const std::string& stampHex) {
  return "ffffffff 14000000 92000000 00000000 00000000"   // header: firstApp 20, fileEnd 146
         "52000000 2f000000 00000000 0700 0700 28000000"  // 20 app Colors: next 82, key 47
         "436f6c6f727300"                                 // 40 "Colors"
         "00000000 00000000 0500 0500 47000000"           // 47 key: name 5 bytes at 71
         "0600 0600 4c000000"                             //    value 6 bytes at 76
         "4261636b00"                                     // 71 "Back"
         "302030203000"                                   // 76 "0 0 0"
         "00000000 6e000000 00000000 0800 0800 66000000"  // 82 app VX_INFO: key 110, name 102
         "56585f494e464f00"                               // 102 "VX_INFO"
         "00000000 00000000 0800 0800 86000000"           // 110 key: name at 134
         "0400 0400 8e000000"                             //     value 4 bytes at 142
         "56657273696f6e00"                               // 134 "Version"
         + stampHex;                                      // 142 the stamp with its NUL
}

const std::string k20 = "322e3000";  // "2.0\0"
const std::string k21 = "322e3100";  // "2.1\0"
const std::string k12 = "312e3200";  // "1.2\0"
const std::string k13 = "312e3300";  // "1.3\0"

class ProfgenStampTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string ini = dir.File("x.ini");
  std::string rc = dir.File("empty.rc");

  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    // An RC script with nothing in it opens as an empty script: no definitions, no keys.
    ASSERT_TRUE(WriteFileBytes(rc, {}));
  }

  ProgramResult Run(const std::vector<std::string>& args, const char* version) {
    std::optional<std::string> v;
    if (version != nullptr) v = version;
    return RunBuiltProgram(kProfgen, args, {{"ZEL_VERSION", v}});
  }
};

struct StampCase {
  const char* name;
  std::string input;     // file bytes before the run (empty: no file)
  const char* version;   // ZEL_VERSION, nullptr for the default (release 2.1)
  std::string expected;  // file bytes after the run
};

TEST_F(ProfgenStampTest, StampsByReleaseClass) {
  const StampCase cases[] = {
      {"missing file, 2.1 host", "", nullptr, StoreStamped(k21)},
      {"missing file, 2.0 host", "", "20.0", StoreStamped(k20)},
      {"stamped 1.2, rewritten in place", ConverterStamped(k12), "20.10", ConverterStamped(k21)},
      {"stamped 1.3, second application", TwoAppsStamped(k13), "20.19", TwoAppsStamped(k21)},
      {"stamped 2.0 on a 2.1 host", StoreStamped(k20), nullptr, StoreStamped(k21)},
      {"stamped 2.1 on a 2.0 host", ConverterStamped(k21), "20.9", ConverterStamped(k20)},
      {"stamped 2.1 on a 2.1 host: same bytes", StoreStamped(k21), nullptr, StoreStamped(k21)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(ini);
    if (!c.input.empty()) {
      ASSERT_TRUE(WriteFileBytes(ini, HexBytes(c.input)));
    }
    ProgramResult run = Run({ini, rc}, c.version);
    EXPECT_EQ(run.out, kSuccess);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(ToHex(ReadFileBytes(ini)), ToHex(HexBytes(c.expected)));
  }
}

TEST_F(ProfgenStampTest, SingleArgumentStampsAnExistingProfile) {
  ASSERT_TRUE(WriteFileBytes(ini, HexBytes(StoreStamped(k12))));
  ProgramResult run = Run({ini}, nullptr);
  EXPECT_EQ(run.out, kSuccess);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(ToHex(ReadFileBytes(ini)), ToHex(HexBytes(StoreStamped(k21))));
}

TEST_F(ProfgenStampTest, NoReleaseClassWritesNoStamp) {
  // 20.80 is 5200; divided by 10 that is 520, neither 512 nor 513.
  ProgramResult created = Run({ini, rc, "-V"}, "20.80");
  EXPECT_EQ(created.out, kSuccess);
  EXPECT_EQ(created.exitStatus, 0);
  EXPECT_EQ(ToHex(ReadFileBytes(ini)), ToHex(HexBytes(kEmptyProfile)));

  ASSERT_TRUE(WriteFileBytes(ini, HexBytes(StoreStamped(k12))));
  ProgramResult existing = Run({ini, rc, "/v"}, "20.80");
  EXPECT_EQ(existing.out, kSuccess);
  EXPECT_EQ(existing.exitStatus, 0);
  EXPECT_EQ(ToHex(ReadFileBytes(ini)), ToHex(HexBytes(StoreStamped(k12))));
}

TEST_F(ProfgenStampTest, UnqueryablePathEndsWithMessage1) {
  // A path through a regular file: the attribute query fails with "path not found", which is
  // not "file not found", so nothing is created.
  std::string plain = dir.File("plain");
  ASSERT_TRUE(WriteFileBytes(plain, HexBytes("41")));
  std::string through = plain + "/x.ini";
  ProgramResult run = Run({through, rc}, nullptr);
  EXPECT_EQ(run.out, kIniError);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(ReadFileBytes(plain), HexBytes("41"));
}

TEST_F(ProfgenStampTest, FileWithoutAUsableHeaderIsRefusedAndLeftAlone) {
  // (An empty file is taken as new: profgen_phases_test.)
  const std::string shortFiles[] = {
      "ffffffff 00000000 14000000 00000000 000000",
      // Long enough, but fileEnd lies inside the header: a stamp would be written over it.
      "ffffffff 00000000 10000000 00000000 00000000",
      "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000",
      // A profile of the newer record-tagged format, not converted first: its padding
      // reads as fileEnd 0.
      "ddccbbaa 4150504e 00000000 00000000 00000000 07000000 4465736b746f7000"};
  for (const auto& bytes : shortFiles) {
    SCOPED_TRACE(bytes.size());
    ASSERT_TRUE(WriteFileBytes(ini, HexBytes(bytes)));
    ProgramResult run = Run({ini, rc}, nullptr);
    EXPECT_EQ(run.out, kIniError);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(ReadFileBytes(ini), HexBytes(bytes));
  }
}

// An RC script with key entries only, over a profile that existed: the key kept with the
// replace mode off, overwritten in place after REPLACEMODE (same length, same block), and
// nothing else written but the stamp: no group, no module list.
TEST_F(ProfgenStampTest, RcKeyEntriesChangeOnlyTheirOwnBytes) {
  ASSERT_TRUE(WriteFileBytes(ini, HexBytes(TwoAppsStamped(k13))));
  const std::string keys = dir.File("keys.rc");
  const std::string script = R"(STRINGTABLE "", "", "", "", "", "", "", "", "", ""
"Colors", "Back", "1 1 1" REPLACEMODE "Colors", "Back", "9 9 9")";
  ASSERT_TRUE(WriteFileBytes(keys, Bytes(script.begin(), script.end())));
  ProgramResult run = Run({ini, keys}, nullptr);
  EXPECT_EQ(run.out, kSuccess);
  EXPECT_EQ(run.exitStatus, 0);
  std::string expected = TwoAppsStamped(k21);
  const size_t value = expected.find("302030203000");
  ASSERT_NE(value, std::string::npos);
  expected.replace(value, 12, "392039203900");  // "9 9 9"
  EXPECT_EQ(ToHex(ReadFileBytes(ini)), ToHex(HexBytes(expected)));
}

// A header whose fileEnd differs from the file's length is damage: a smaller one would cut
// off what follows it, a larger one would stretch the file to it. The profile is refused
// with message 1 and a line on standard error, and left byte for byte as it was.
TEST_F(ProfgenStampTest, FileEndThatDiffersFromTheFileLengthIsRefused) {
  const std::string sound = TwoAppsStamped(k13);
  struct Case {
    const char* name;
    std::string bytes;
  } const cases[] = {
      // fileEnd 82 of 146 bytes: the VX_INFO application lies beyond it.
      {"smaller", "ffffffff 14000000 52000000 00000000 00000000" + sound.substr(44)},
      // fileEnd 1 GiB on a file of the header alone.
      {"larger", "ffffffff 00000000 00000040 00000000 00000000"},
      // The sound profile with bytes after its fileEnd.
      {"bytes after it", sound + "00112233"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFileBytes(ini, HexBytes(c.bytes)));
    ProgramResult run = Run({ini, rc}, nullptr);
    EXPECT_EQ(run.out, kIniError);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("profgen: " + ini + ": damaged profile, left untouched"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("differs from the file length"), std::string::npos) << run.err;
    EXPECT_EQ(ToHex(ReadFileBytes(ini)), ToHex(HexBytes(c.bytes)));
  }
}

}  // namespace

}  // namespace profkit
