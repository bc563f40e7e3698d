// The driver's program-list phases end to end through build/bin/profgen: the conversion of
// an old program list (only for a profile in state 3, and its failure), and the empty
// "Main" and "Utilities" groups made invisible after the stamp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "profgen/profgen_run_fixture.h"

namespace profkit {

namespace {

// An older description record (478 bytes, no list, no textB): category, visibility,
// title, textA.
std::string Pib190(uint8_t category, const char* title, const char* textA) {
  std::string r(PIB190_FIXED_SIZE, '\0');
  r[0] = static_cast<char>(category);
  std::memcpy(r.data() + 2, title, std::strlen(title));
  std::memcpy(r.data() + 192, textA, std::strlen(textA));
  r[450] = 7;  // x
  return r;
}

std::string Entry(uint16_t entry, uint16_t group, uint8_t category, const char* title) {
  ListEntry e;
  e.entryNumber = entry;
  e.groupNumber = group;
  e.category = category;
  std::strncpy(e.title, title, TITLE_MAX);
  std::string bytes(LIST_ENTRY_SIZE, '\0');
  EncodeListEntry(e, reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}

class ProfgenPhasesTest : public ProfgenRunTest {
 protected:
  // A profile with group 1 "G" holding program 1 "Old" stored in the older form, and the
  // stamp given (nullptr: none).
  void MakeOldProfile(const char* stamp, bool marker = false) {
    const uint32_t h = OpenProfile(0, ini.c_str());
    ASSERT_NE(h, 0u);
    if (stamp != nullptr) {
      ASSERT_EQ(WriteProfileString(h, "VX_INFO", "Version", stamp), 1u);
    }
    Put(h, "VX_ProgramList000", "ProgramEntry", Entry(0, 1, PROG_GROUP, "G"));
    Put(h, "VX_ProgramList001", "ProgramEntry", Entry(1, 1, PROG_VX, "Old"));
    Put(h, "VX_ProgramList001", "PibEntry001", Pib190(PROG_VX, "Old", "old.exe"));
    if (marker) {
      ASSERT_EQ(
          WriteProfileString(h, CONVERSION_MARKER_APP, CONVERSION_MARKER_KEY, CONVERSION_DONE), 1u);
    }
    CloseSetUp(h);
  }
  static void Put(uint32_t h, const char* app, const char* key, const std::string& v) {
    ASSERT_EQ(WriteProfileData(h, app, key, v.data(), static_cast<uint32_t>(v.size())), 1u);
  }
  std::string Record() { return ReadProfile(ini)["VX_ProgramList001"]["PibEntry001"]; }
};

TEST_F(ProfgenPhasesTest, OldProgramListIsConvertedBeforeTheScripts) {
  for (const char* stamp : {static_cast<const char*>(nullptr), "1.1"}) {
    SCOPED_TRACE(stamp != nullptr ? stamp : "no stamp");
    std::filesystem::remove(ini);
    MakeOldProfile(stamp);
    // The update script renames the program: it can only read the converted record.
    Script("u.txt", "STRINGTABLE \"\", \"\" \"G\", \"Old\", \"New\"");
    Script("s.rc", "");
    RunExpecting({"x.ini", "s.rc", "u.txt"}, 0);
    const std::string record = Record();
    ASSERT_GE(record.size(), 2u);
    EXPECT_EQ(record.substr(0, 2), "\xff\xff");
    const ProfileContents c = ReadProfile(ini);
    EXPECT_EQ(c.at(CONVERSION_MARKER_APP).at(CONVERSION_MARKER_KEY), Text(CONVERSION_DONE));
    EXPECT_EQ(c.at("VX_INFO").at("Version"), Text("2.1"));
    const ProgramDetails d = Details(ini, 0x00010001);
    EXPECT_EQ(d.title, "New");
    EXPECT_EQ(d.textA, "old.exe");
    EXPECT_EQ(d.window.x, 7);
  }
}

TEST_F(ProfgenPhasesTest, ProfilesAtALaterLevelAreNotConverted) {
  for (const char* stamp : {"1.2", "1.3", "2.0", "2.1"}) {
    SCOPED_TRACE(stamp);
    std::filesystem::remove(ini);
    MakeOldProfile(stamp);
    RunExpecting({"x.ini"}, 0);
    EXPECT_EQ(Record(), Pib190(PROG_VX, "Old", "old.exe"));
    EXPECT_EQ(ReadProfile(ini).count(CONVERSION_MARKER_APP), 0u);
  }
}

TEST_F(ProfgenPhasesTest, FailedConversionEndsWithMessage1BeforeAnythingElse) {
  // A profile without a stamp that already carries the conversion marker is refused.
  MakeOldProfile(nullptr, true);
  Script("s.rc",
         "STRINGTABLE \"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\" \"App\",\"K\",\"v\"");
  const Bytes before = ReadFileBytes(ini);
  RunExpecting({"x.ini", "s.rc"}, 1,
               "profgen: x.ini: cannot convert the old program list: the program list was "
               "converted before; the profile is unchanged\n");
  EXPECT_EQ(ToHex(ReadFileBytes(ini)), ToHex(before));
}

TEST_F(ProfgenPhasesTest, EmptyMainAndUtilitiesGroupsBecomeInvisible) {
  const uint32_t h = OpenStamped();
  const EntryHandle main = AddGroup(h, "Main");
  const EntryHandle utilities = AddGroup(h, "Utilities");
  const EntryHandle lower = AddGroup(h, "main");
  const EntryHandle other = AddGroup(h, "Other");
  const EntryHandle fullUtilities = AddGroup(h, "Tools");
  AddProgram(h, main, "Clock");
  AddProgram(h, fullUtilities, "Calc");
  CloseSetUp(h);
  RunExpecting({"x.ini"}, 0);
  EXPECT_EQ(Titles(ini, TOP_LEVEL_HANDLE),
            (std::vector<ListedTitle>{{main, PROG_GROUP, SHE_VISIBLE, "Main"},
                                      {utilities, PROG_GROUP, SHE_INVISIBLE, "Utilities"},
                                      {lower, PROG_GROUP, SHE_VISIBLE, "main"},
                                      {other, PROG_GROUP, SHE_VISIBLE, "Other"},
                                      {fullUtilities, PROG_GROUP, SHE_VISIBLE, "Tools"}}));
}

TEST_F(ProfgenPhasesTest, GroupEmptiedByTheUpdateScriptIsHiddenInTheSameRun) {
  const uint32_t h = OpenStamped();
  const EntryHandle utilities = AddGroup(h, "Utilities");
  AddProgram(h, utilities, "Only");
  CloseSetUp(h);
  Script("u.txt", "STRINGTABLE \"\", \"\" \"Utilities\", \"Only\", \"\"");
  Script("s.rc", "");
  RunExpecting({"x.ini", "s.rc", "u.txt"}, 0);
  EXPECT_EQ(Titles(ini, TOP_LEVEL_HANDLE),
            (std::vector<ListedTitle>{{utilities, PROG_GROUP, SHE_INVISIBLE, "Utilities"}}));
}

}  // namespace

namespace {

// The stamp and the Main/Utilities fix-up both follow the RC script: a stamp the script
// writes in replace mode is written over, and a group the script creates but cannot fill
// (its one program is refused) is hidden in the same run. With no release class the
// script's own stamp stays.
TEST_F(ProfgenPhasesTest, StampAndFixUpFollowTheRcScript) {
  Script("s.rc", R"(STRINGTABLE
"Utilities", "PROG_GROUP SHE_VISIBLE", "", "Refused", "", "", "", "", "", "0 0 0 0 "
"", "", "", "", "", "", "", "", "", ""
REPLACEMODE "VX_INFO", "Version", "1.0")");
  // The refused program is named in a warning on standard error; the run goes on.
  const std::string refused =
      "profgen: s.rc:2:15: warning: program \"Refused\" not added to the group \"Utilities\": "
      "the kind is not a program kind\n";
  const ProgramResult first =
      RunBuiltProgram(kProfgen, {"x.ini", "s.rc"}, {{"ZEL_VERSION", "20.10"}}, dir.path);
  EXPECT_EQ(first.exitStatus, 0);
  EXPECT_EQ(first.out, kMessageLines[0]);
  EXPECT_EQ(first.err, refused);
  EXPECT_EQ(ReadProfile(ini).at("VX_INFO").at("Version"), Text("2.1"));
  EXPECT_EQ(Titles(ini, TOP_LEVEL_HANDLE),
            (std::vector<ListedTitle>{{0x00010000, PROG_GROUP, SHE_INVISIBLE, "Utilities"}}));

  std::filesystem::remove(ini);
  const ProgramResult r =
      RunBuiltProgram(kProfgen, {"x.ini", "s.rc", "-V"}, {{"ZEL_VERSION", "20.80"}}, dir.path);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, refused);
  EXPECT_EQ(ReadProfile(ini).at("VX_INFO").at("Version"), Text("1.0"));
}

}  // namespace

}  // namespace profkit
