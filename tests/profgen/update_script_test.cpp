// The update script end to end through build/bin/profgen: group renames before program
// updates, renames that keep a program's details, removals, records that find nothing,
// titles cut to 59 characters, the run order with the RC script, and the failures.
#include <gtest/gtest.h>

#include <string>

#include "profgen/profgen_run_fixture.h"
#include "support/bytes.h"

namespace profkit {

namespace {

using UpdateScriptTest = ProfgenRunTest;

TEST_F(UpdateScriptTest, GroupsRenamedThenProgramsRenamedAndRemoved) {
  const uint32_t h = OpenStamped();
  const EntryHandle old = AddGroup(h, "Old", SHE_INVISIBLE);
  const EntryHandle keep = AddGroup(h, "Keep");
  const EntryHandle a = AddProgram(h, old, "A", "a.exe");
  const EntryHandle b = AddProgram(h, old, "B");
  const EntryHandle c = AddProgram(h, old, "C");
  const EntryHandle k = AddProgram(h, keep, "K");
  const ProgramDetails aBefore = DetailsOf(h, a);
  CloseSetUp(h);
  Script("u.txt", R"(STRINGTABLE
"Old", "New"
"Missing", "Whatever"
"", ""
"New", "A", "Renamed A"
"New", "B", ""
"Keep", "Nope", "X"
"Missing", "K", "X"
"Old", "C", "X"
"", "", ""
)");
  Script("s.rc", "");
  RunExpecting({"x.ini", "s.rc", "u.txt"}, 0);

  // The renamed group is also made visible.
  EXPECT_EQ(Titles(ini, TOP_LEVEL_HANDLE),
            (std::vector<ListedTitle>{{old, PROG_GROUP, SHE_VISIBLE, "New"},
                                      {keep, PROG_GROUP, SHE_VISIBLE, "Keep"}}));
  EXPECT_EQ(Titles(ini, old),
            (std::vector<ListedTitle>{{a, PROG_VX, 0, "Renamed A"}, {c, PROG_VX, 0, "C"}}));
  EXPECT_EQ(Titles(ini, keep), (std::vector<ListedTitle>{{k, PROG_VX, 0, "K"}}));
  // A renamed program keeps every other detail.
  const ProgramDetails aAfter = Details(ini, a);
  ASSERT_TRUE(aAfter.found);
  EXPECT_EQ(aAfter.title, "Renamed A");
  EXPECT_EQ(aAfter.textA, aBefore.textA);
  EXPECT_EQ(aAfter.textB, aBefore.textB);
  EXPECT_EQ(aAfter.textC, aBefore.textC);
  EXPECT_EQ(aAfter.textD, aBefore.textD);
  EXPECT_EQ(aAfter.category, aBefore.category);
  EXPECT_EQ(aAfter.window.flags, aBefore.window.flags);
  EXPECT_EQ(aAfter.window.x, aBefore.window.x);
  // The removed program's description went with it.
  char app[GROUP_APP_NAME_SIZE];
  char key[PIB_KEY_NAME_SIZE];
  GroupAppName(GroupNumberOf(b), app);
  PibKeyName(EntryNumberOf(b), key);
  EXPECT_EQ(ReadProfile(ini).at(app).count(key), 0u);
}

// A group whose one program has an empty title: its title list is 17 bytes, the smallest
// there is; the program can be renamed, and removed.
TEST_F(UpdateScriptTest, ProgramWithAnEmptyTitleIsRenamedOrRemoved) {
  const uint32_t h = OpenStamped();
  const EntryHandle renamed = AddGroup(h, "Renamed");
  const EntryHandle removed = AddGroup(h, "Removed");
  const EntryHandle r = AddProgram(h, renamed, "", "r.exe");
  const EntryHandle d = AddProgram(h, removed, "", "d.exe");
  const ProgramDetails rBefore = DetailsOf(h, r);
  CloseSetUp(h);
  Script("u.txt", R"(STRINGTABLE
"", ""
"Renamed", "", "Named"
"Removed", "", ""
"", "", ""
)");
  Script("s.rc", "");
  RunExpecting({"x.ini", "s.rc", "u.txt"}, 0);
  EXPECT_EQ(Titles(ini, renamed), (std::vector<ListedTitle>{{r, PROG_VX, 0, "Named"}}));
  EXPECT_EQ(Details(ini, r).textA, rBefore.textA);
  EXPECT_EQ(Titles(ini, removed), std::vector<ListedTitle>{});
  char app[GROUP_APP_NAME_SIZE];
  char key[PIB_KEY_NAME_SIZE];
  GroupAppName(GroupNumberOf(d), app);
  PibKeyName(EntryNumberOf(d), key);
  EXPECT_EQ(ReadProfile(ini)[app].count(key), 0u);
}

TEST_F(UpdateScriptTest, OnlyTheFirstGroupWithTheTitleIsRenamed) {
  const uint32_t h = OpenStamped();
  AddGroup(h, "A");
  AddGroup(h, "B");
  // Give the second group the first one's title, as an old profile may have it.
  std::string root = ValueOf(h, "VX_ProgramList000", "ProgramEntry");
  ASSERT_EQ(root.size(), 2 * LIST_ENTRY_SIZE);
  root[LIST_ENTRY_SIZE + LIST_TITLE_OFFSET] = 'A';
  ASSERT_EQ(WriteProfileData(h, "VX_ProgramList000", "ProgramEntry", root.data(),
                             static_cast<uint32_t>(root.size())),
            1u);
  CloseSetUp(h);
  Script("u.txt", "STRINGTABLE \"A\", \"Z\"");
  Script("s.rc", "");
  RunExpecting({"x.ini", "s.rc", "u.txt"}, 0);
  const auto groups = Titles(ini, TOP_LEVEL_HANDLE);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].title, "Z");
  EXPECT_EQ(groups[1].title, "A");
}

TEST_F(UpdateScriptTest, TitlesAreCutTo59CharactersBeforeTheyAreCompared) {
  const uint32_t h = OpenStamped();
  const std::string title59(59, 'p');
  const std::string title60(60, 'q');  // a program title may have 60 bytes
  const EntryHandle g = AddGroup(h, "G");
  AddProgram(h, g, title59.c_str());
  AddProgram(h, g, title60.c_str());
  CloseSetUp(h);
  Script("u.txt", "STRINGTABLE \"\", \"\"\n\"G\", \"" + std::string(65, 'p') +
                      "\", \"Short\"\n\"G\", \"" + title60 + "\", \"\"\n");
  Script("s.rc", "");
  // Each title cut is a warning at the field, once (not again from the counting pass).
  RunExpecting({"x.ini", "s.rc", "u.txt"}, 0,
               "profgen: u.txt:2:7: warning: title of 65 characters cut to 59 before it is "
               "compared\n"
               "profgen: u.txt:3:7: warning: title of 60 characters cut to 59 before it is "
               "compared\n");
  const auto programs = Titles(ini, g);
  ASSERT_EQ(programs.size(), 2u);
  // The 65 characters were cut to the 59 of the stored title; the 60-character title, cut
  // to 59 in the script, matched nothing and its program stays.
  EXPECT_EQ(programs[0].title, "Short");
  EXPECT_EQ(programs[1].title, title60);
}

TEST_F(UpdateScriptTest, RecordsThatFindNothingChangeNothing) {
  const uint32_t h = OpenStamped();
  const EntryHandle g = AddGroup(h, "G");
  AddGroup(h, "Empty");
  AddProgram(h, g, "P");
  CloseSetUp(h);
  Script("s.rc", "");
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"keyword_alone", "STRINGTABLE"},
      {"section_2_after_an_end_record",
       "STRINGTABLE \"\", \"\" \"Empty\", \"P\", \"\" \"G\", \"p\", \"\" \"g\", \"P\", \"\""},
      {"renames_to_nothing_found", "STRINGTABLE \"g\", \"X\" \"G \", \"X\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script("u.txt", c.script);
    const Bytes before = ReadFileBytes(ini);
    RunExpecting({"x.ini", "s.rc", "u.txt"}, 0);
    EXPECT_EQ(ToHex(ReadFileBytes(ini)), ToHex(before));
  }
}

TEST_F(UpdateScriptTest, TablesLargerThanOneSmallBlockAreRead) {
  // 600 rename records and 400 program updates: more than a 64 KB table would hold.
  const uint32_t h = OpenStamped();
  const EntryHandle g = AddGroup(h, "G");
  AddProgram(h, g, "P");
  CloseSetUp(h);
  std::string u = "STRINGTABLE\n";
  for (int i = 0; i < 599; ++i) u += "\"none" + std::to_string(i) + "\", \"x\"\n";
  u += "\"G\", \"H\"\n\"\", \"\"\n";
  for (int i = 0; i < 399; ++i) u += "\"H\", \"none" + std::to_string(i) + "\", \"\"\n";
  u += "\"H\", \"P\", \"Last\"\n";
  Script("u.txt", u);
  Script("s.rc", "");
  RunExpecting({"x.ini", "s.rc", "u.txt"}, 0);
  EXPECT_EQ(Titles(ini, TOP_LEVEL_HANDLE)[0].title, "H");
  EXPECT_EQ(Titles(ini, g)[0].title, "Last");
}

TEST_F(UpdateScriptTest, RunsBeforeTheRcScript) {
  const uint32_t h = OpenStamped();
  const EntryHandle g = AddGroup(h, "Old");
  AddProgram(h, g, "A", "old.exe");
  CloseSetUp(h);
  // The update renames the group and removes A; the RC script then adds A to the group by
  // its new title. Had the RC script run first, A would have been skipped as a duplicate.
  Script("u.txt", "STRINGTABLE \"Old\", \"New\" \"\", \"\" \"New\", \"A\", \"\"");
  Script("s.rc",
         "STRINGTABLE \"New\", \"PROG_VX SHE_VISIBLE\", \"\", \"A\", \"\", \"new.exe\", \"\", "
         "\"\", \"\", \"0 0 0 0 \"");
  RunExpecting({"x.ini", "s.rc", "u.txt"}, 0);
  const auto programs = Titles(ini, g);
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_EQ(Details(ini, programs[0].handle).textA, "new.exe");
  EXPECT_EQ(Titles(ini, TOP_LEVEL_HANDLE).size(), 1u);
}

TEST_F(UpdateScriptTest, FailuresEndTheRunBeforeTheRcScript) {
  const struct {
    const char* name;
    const char* script;  // nullptr: the update script is a directory
    int message;
    const char* err;  // standard error; the profile is unchanged in every case
  } cases[] = {
      {"zero_bytes", "", 3,
       "profgen: u.txt: update script: empty file; the profile is unchanged\n"},
      {"not_readable", nullptr, 3,
       "profgen: dir.txt: update script: cannot open: permission denied; the profile is "
       "unchanged\n"},
      {"no_keyword", "\"Old\", \"New\"", 1,
       "profgen: u.txt: no \"STRINGTABLE\" within the first 4000 bytes (reading starts at that "
       "keyword); the profile is unchanged\n"},
      {"keyword_cut_by_the_first_block_end", nullptr, 1,
       "profgen: u.txt: no \"STRINGTABLE\" within the first 4000 bytes (reading starts at that "
       "keyword); the profile is unchanged\n"},
  };
  Script("s.rc",
         "STRINGTABLE \"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\" \"App\", \"K\", \"v\"");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(ini);
    const uint32_t h = OpenStamped();
    const EntryHandle g = AddGroup(h, "Old");
    AddProgram(h, g, "A");
    CloseSetUp(h);
    const Bytes before = ReadFileBytes(ini);
    std::string update = "u.txt";
    if (c.script != nullptr) {
      Script(update, c.script);
    } else if (c.message == 3) {
      update = "dir.txt";
      std::filesystem::create_directory(dir.File(update));
    } else {
      Script(update, std::string(3995, ' ') + "STRINGTABLE \"Old\", \"New\"");
    }
    RunExpecting({"x.ini", "s.rc", update}, c.message, c.err);
    EXPECT_EQ(ToHex(ReadFileBytes(ini)), ToHex(before));
  }
}

}  // namespace

}  // namespace profkit
