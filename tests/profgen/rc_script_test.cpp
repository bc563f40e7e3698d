// The RC script end to end through build/bin/profgen: definitions into one group, the
// program details and window flags stored, key entries with the replace mode, the module
// list fix-up only on a profile that existed, and the failures with their messages and what
// stays in the profile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "profgen/profgen_run_fixture.h"

namespace profkit {

namespace {

constexpr EntryHandle kGroup1 = 0x00010000;

const char* kEndDefinitions = R"("", "", "", "", "", "", "", "", "", "")";
const char* kEndKeys = R"("", "", "")";

std::string Definition(const std::string& group, const std::string& kind, const std::string& title,
                       const std::string& window = "0 0 0 0 ") {
  return "\"" + group + "\", \"" + kind + "\", \"\", \"" + title +
         "\", \"d\", \"a.exe\", \"c\", \"\", \"b\", \"" + window + "\"\n";
}

using RcScriptTest = ProfgenRunTest;

TEST_F(RcScriptTest, NewProfileIsBuiltFromTheScript) {
  const std::string rc = Script("s.rc", R"(/* any text in front of the keyword */
STRINGTABLE
BEGIN
  "Tools", "PROG_VX,SHE_VISIBLE", "unused", "Editor", "/f", "C:\BIN\ED.EXE", "C:\WORK",
      "unused", "ed.ico", "10 20 300 400 XYF_MAXIMIZED"
  "Other", "PROG_WINDOWEDVDM SHE_INVISIBLE", "", "Shell", "", "CMD.EXE", "", "", "", "0 0 0 0 "
  "", "", "", "", "", "", "", "", "", ""
  "Colors", "Background", "204 204 204"
  "SYS_DLLS", "LoadOneTime", "A"
  "Quotes", "Key", "say ""hi"""
  "", "", ""
END
)");
  RunExpecting({"new.ini", "s.rc"}, 0);
  const std::string path = dir.File("new.ini");

  EXPECT_EQ(Titles(path, TOP_LEVEL_HANDLE),
            (std::vector<ListedTitle>{{kGroup1, PROG_GROUP, SHE_VISIBLE, "Tools"}}));
  EXPECT_EQ(Titles(path, kGroup1),
            (std::vector<ListedTitle>{{0x00010001, PROG_VX, SHE_VISIBLE, "Editor"},
                                      {0x00010002, PROG_WINDOWEDVDM, SHE_INVISIBLE, "Shell"}}));
  const ProgramDetails editor = Details(path, 0x00010001);
  ASSERT_TRUE(editor.found);
  EXPECT_EQ(editor.title, "Editor");
  EXPECT_EQ(editor.textA, "C:\\BIN\\ED.EXE");
  EXPECT_EQ(editor.textB, "ed.ico");
  EXPECT_EQ(editor.textC, "C:\\WORK");
  EXPECT_EQ(editor.textD, "/f");
  EXPECT_FALSE(editor.hasTextList);
  EXPECT_EQ(editor.window.x, 10);
  EXPECT_EQ(editor.window.y, 20);
  EXPECT_EQ(editor.window.width, 300);
  EXPECT_EQ(editor.window.height, 400);
  EXPECT_EQ(editor.window.flags, 0x880B);  // maximized, with a position and a size
  const ProgramDetails shell = Details(path, 0x00010002);
  ASSERT_TRUE(shell.found);
  EXPECT_EQ(shell.textA, "CMD.EXE");
  EXPECT_EQ(shell.textB, "");  // an empty field is an empty text, not an absent one
  EXPECT_EQ(shell.textD, "");
  EXPECT_EQ(shell.window.flags, 0x1008);

  const ProfileContents c = ReadProfile(path);
  EXPECT_EQ(c.at("Colors").at("Background"), Text("204 204 204"));
  EXPECT_EQ(c.at("Quotes").at("Key"), Text("say \"hi\""));
  // A new profile gets no module list fix-up.
  EXPECT_EQ(c.at("SYS_DLLS").at("LoadOneTime"), Text("A"));
  EXPECT_EQ(c.at("VX_INFO").at("Version"), Text("2.1"));
}

// Each field is cut to its own buffer size less one. The kind and window fields are laid
// out so that a cut one byte earlier or later changes the outcome: the visibility keyword
// ends at character 59 with more after it; the height ends at character 58 and the blank
// after it reaches item 5, with a state keyword after that.
TEST_F(RcScriptTest, EveryFieldIsCutToItsOwnSize) {
  const std::string kind = "PROG_VX" + std::string(41, ' ') + "SHE_VISIBLE" + "XX";
  const std::string window = "1 2 3" + std::string(49, ' ') + "4444 XYF_MINIMIZED";
  auto q = [](const std::string& s) { return "\"" + s + "\""; };
  std::string rc = "STRINGTABLE\n";
  for (const std::string& f :
       {std::string(70, 'g'), kind, std::string(100, '3'), std::string(70, 't'),
        std::string(70, 'd'), std::string(300, 'a'), std::string(300, 'c'), std::string(100, '8'),
        std::string(70, 'b'), window}) {
    rc += q(f) + ",";
  }
  rc += std::string("\n") + kEndDefinitions + "\n";
  rc += q(std::string(70, 'A')) + "," + q(std::string(300, 'K')) + "," + q(std::string(1100, 'v')) +
        "\n" + kEndKeys;
  Script("s.rc", rc);
  // Each cut is a warning at the field's first character (the unused fields 3 and 8 are
  // not named: their cut changes nothing); the outcome stays a success.
  RunExpecting({"new.ini", "s.rc"}, 0,
               "profgen: s.rc:2:2: warning: group title of 70 characters cut to 59\n"
               "profgen: s.rc:2:75: warning: program kind of 61 characters cut to 59\n"
               "profgen: s.rc:2:242: warning: program title of 70 characters cut to 59\n"
               "profgen: s.rc:2:315: warning: textD of 70 characters cut to 59\n"
               "profgen: s.rc:2:388: warning: textA of 300 characters cut to 259\n"
               "profgen: s.rc:2:691: warning: textC of 300 characters cut to 259\n"
               "profgen: s.rc:2:1097: warning: textB of 70 characters cut to 59\n"
               "profgen: s.rc:2:1170: warning: window field of 72 characters cut to 59\n"
               "profgen: s.rc:4:2: warning: application name of 70 characters cut to 59\n"
               "profgen: s.rc:4:75: warning: key name of 300 characters cut to 254\n"
               "profgen: s.rc:4:378: warning: value of 1100 characters cut to 1022\n");
  const std::string path = dir.File("new.ini");

  EXPECT_EQ(Titles(path, TOP_LEVEL_HANDLE),
            (std::vector<ListedTitle>{{kGroup1, PROG_GROUP, SHE_VISIBLE, std::string(59, 'g')}}));
  EXPECT_EQ(Titles(path, kGroup1),
            (std::vector<ListedTitle>{{0x00010001, PROG_VX, SHE_VISIBLE, std::string(59, 't')}}));
  const ProgramDetails d = Details(path, 0x00010001);
  ASSERT_TRUE(d.found);
  EXPECT_EQ(d.textD, std::string(59, 'd'));
  EXPECT_EQ(d.textA, std::string(259, 'a'));
  EXPECT_EQ(d.textC, std::string(259, 'c'));
  EXPECT_EQ(d.textB, std::string(59, 'b'));
  EXPECT_EQ(d.window.height, 4444);
  EXPECT_EQ(d.window.flags, 0x900B);  // no state: "X" is what is left of the keyword
  // The key name and the value, in the file's own bytes: a query with both names does not
  // search for a name of more than 143 characters.
  const ProfileContents c = ReadProfile(path);
  ASSERT_EQ(c.count(std::string(59, 'A')), 1u);
  EXPECT_EQ(c.at(std::string(59, 'A')).size(), 1u);
  const Bytes file = ReadFileBytes(path);
  const std::string bytes(file.begin(), file.end());
  EXPECT_NE(bytes.find(std::string(254, 'K') + '\0'), std::string::npos);
  EXPECT_EQ(bytes.find(std::string(255, 'K')), std::string::npos);
  EXPECT_NE(bytes.find(std::string(1022, 'v') + '\0'), std::string::npos);
  EXPECT_EQ(bytes.find(std::string(1023, 'v')), std::string::npos);
}

TEST_F(RcScriptTest, AllDefinitionsGoIntoTheFirstRecordsGroup) {
  const uint32_t h = OpenStamped();
  const EntryHandle tools = AddGroup(h, "Tools");
  AddGroup(h, "Games");
  CloseSetUp(h);
  // The group title of the first record is trimmed by the group lookup.
  Script("s.rc", "STRINGTABLE\n" + Definition("  Tools  ", "PROG_VX SHE_VISIBLE", "One") +
                     Definition("Games", "PROG_VX SHE_VISIBLE", "Two") +
                     Definition("Nowhere", "PROG_VX SHE_VISIBLE", "Three") + kEndDefinitions);
  RunExpecting({"x.ini", "s.rc"}, 0);
  EXPECT_EQ(Titles(ini, TOP_LEVEL_HANDLE).size(), 2u);
  std::vector<std::string> titles;
  for (const auto& t : Titles(ini, tools)) titles.push_back(t.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_TRUE(Titles(ini, 0x00020000).empty());
}

TEST_F(RcScriptTest, ProgramAlreadyInTheGroupIsSkippedBeforeItsFieldsAreChecked) {
  const uint32_t h = OpenStamped();
  const EntryHandle tools = AddGroup(h, "Tools");
  const EntryHandle editor = AddProgram(h, tools, "Editor", "old.exe");
  CloseSetUp(h);
  Script("s.rc", "STRINGTABLE\n" + Definition("Tools", "NOT_A_KIND", "Editor", "bad") +
                     Definition("Tools", "PROG_VX SHE_VISIBLE", "New") + kEndDefinitions);
  RunExpecting({"x.ini", "s.rc"}, 0);
  EXPECT_EQ(Titles(ini, tools).size(), 2u);
  EXPECT_EQ(Details(ini, editor).textA, "old.exe");
}

// A definition the program list refuses is skipped, the run goes on and ends with message 0,
// and a warning names the program, the group and the reason, at the kind field for a kind
// the list does not take, else at the title.
TEST_F(RcScriptTest, DefinitionTheProgramListRefusesIsSkippedAndNamed) {
  struct Case {
    const char* what;
    bool existing;  // run over a stamped profile holding the protected group "Locked"
    std::string script;
    std::vector<ListedTitle> titles;  // the programs of group 1 afterwards
    std::string err;
  } const cases[] = {
      {"not a program kind",
       false,
       Definition("Tools", "PROG_GROUP SHE_VISIBLE", "AGroup") +
           Definition("Tools", "PROG_VX SHE_VISIBLE", std::string(70, 't')),
       {{0x00010001, PROG_VX, 0, std::string(59, 't')}},
       "profgen: s.rc:2:11: warning: program \"AGroup\" not added to the group \"Tools\": the "
       "kind is not a program kind\n"
       "profgen: s.rc:3:38: warning: program title of 70 characters cut to 59\n"},
      {"title the list refuses",
       false,
       Definition("Tools", "PROG_VX SHE_VISIBLE", "A\\B") +
           Definition("Other", "PROG_VX SHE_VISIBLE", "Tab\there") +
           Definition("Tools", "PROG_VX SHE_VISIBLE", "Fine"),
       {{0x00010001, PROG_VX, 0, "Fine"}},
       "profgen: s.rc:2:38: warning: program \"A\\B\" not added to the group \"Tools\": the "
       "title holds a backslash, tab, line feed, carriage return, form feed or backspace\n"
       "profgen: s.rc:3:38: warning: program \"Tab\there\" not added to the group \"Tools\": the "
       "title holds a backslash, tab, line feed, carriage return, form feed or backspace\n"},
      {"protected group",
       true,
       Definition("Locked", "PROG_VX SHE_VISIBLE", "Editor"),
       {},
       "profgen: s.rc:2:39: warning: program \"Editor\" not added to the group \"Locked\": the "
       "group is protected\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(ini);
    if (c.existing) {
      const uint32_t h = OpenStamped();
      ASSERT_EQ(AddGroup(h, "Locked", VISIBILITY_PROTECTED_BIT), kGroup1);
      CloseSetUp(h);
    }
    Script("s.rc", "STRINGTABLE\n" + c.script + kEndDefinitions);
    RunExpecting({"x.ini", "s.rc"}, 0, c.err);
    EXPECT_EQ(Titles(ini, kGroup1), c.titles);
  }
}

TEST_F(RcScriptTest, WindowStatesAreStoredWithTheirFlags) {
  const struct {
    const char* window;
    uint16_t flags;
  } cases[] = {
      {"0 0 0 0 XYF_NOAUTOCLOSE", 0x9008}, {"0 0 0 0 XYF_MINIMIZED", 0x0408},
      {"0 0 0 0 XYF_MAXIMIZED", 0x0808},   {"0 0 0 0 XYF_INVISIBLE", 0x1010},
      {"0 0 0 0 XYF_NORMAL", 0x1008},      {"0 0 0 0 ", 0x1008},
      {"10 0 0 0 XYF_NORMAL", 0x900A},     {"0 0 5 0 XYF_NOAUTOCLOSE", 0x9009},
      {"1,1,1,1,XYF_MINIMIZED", 0x840B},
  };
  std::string rc = "STRINGTABLE\n";
  for (size_t i = 0; i < std::size(cases); ++i) {
    rc += Definition("W", "PROG_VX SHE_VISIBLE", "P" + std::to_string(i), cases[i].window);
  }
  Script("s.rc", rc);  // no end record: the end of the file ends the script
  RunExpecting({"new.ini", "s.rc"}, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].window);
    const ProgramDetails d = Details(dir.File("new.ini"), kGroup1 + 1 + i);
    ASSERT_TRUE(d.found);
    EXPECT_EQ(d.title, "P" + std::to_string(i));
    EXPECT_EQ(d.window.flags, cases[i].flags);
  }
}

TEST_F(RcScriptTest, ReplaceModeDecidesOverExistingKeys) {
  const uint32_t h = OpenStamped();
  ASSERT_EQ(WriteProfileString(h, "App", "Kept", "old"), 1u);
  ASSERT_EQ(WriteProfileString(h, "App", "Replaced", "old"), 1u);
  ASSERT_EQ(WriteProfileString(h, "App", "ReplacedMidEntry", "old"), 1u);
  ASSERT_EQ(WriteProfileString(h, "App", "KeptAgain", "old"), 1u);
  ASSERT_EQ(WriteProfileData(h, "App", "Empty", "", 0), 1u);
  // The engine's query searches a key name of up to 143 characters only; a longer one is
  // never found, so its entry is written even with the mode off.
  const std::string name143(143, 'L');
  const std::string name144(144, 'M');
  ASSERT_EQ(WriteProfileString(h, "App", name143.c_str(), "old143"), 1u);
  ASSERT_EQ(WriteProfileString(h, "App", name144.c_str(), "old144"), 1u);
  CloseSetUp(h);
  Script("s.rc", std::string("STRINGTABLE\n") + kEndDefinitions + "\n\"App\", \"" + name143 +
                     "\", \"new143\"\n\"App\", \"" + name144 + "\", \"new144\"" + R"(
"App", "Kept", "new"
"App", "Empty", "filled"
"App", "Added", "new"
"App", "REPLACEMODE in a value does nothing", "v"
"App", "Kept", "newer"
REPLACEMODE
"App", "Replaced", "new"
STRINGTABLE
"App", "KeptAgain", "new"
"App", "ReplacedMidEntry" REPLACEMODE "new"
"", "", "")");
  RunExpecting({"x.ini", "s.rc"}, 0);
  const auto app = ReadProfile(ini).at("App");
  EXPECT_EQ(app.at("Kept"), Text("old"));
  EXPECT_EQ(app.at("Empty"), Text("filled"));  // a value of length 0 is written over
  EXPECT_EQ(app.at("Added"), Text("new"));
  EXPECT_EQ(app.at("Replaced"), Text("new"));
  EXPECT_EQ(app.at("ReplacedMidEntry"), Text("new"));
  EXPECT_EQ(app.at("KeptAgain"), Text("old"));
  EXPECT_EQ(app.at(name143), Text("old143"));
  const Bytes file = ReadFileBytes(ini);
  const std::string bytes(file.begin(), file.end());
  EXPECT_NE(bytes.find(name144 + '\0'), std::string::npos);
  EXPECT_NE(bytes.find(std::string("new144") + '\0'), std::string::npos);
  EXPECT_EQ(bytes.find("old144"), std::string::npos);
}

TEST_F(RcScriptTest, ModuleListsAreFixedOnAProfileThatExisted) {
  const uint32_t h = OpenStamped();
  ASSERT_EQ(WriteProfileString(h, "SYS_DLLS", "LoadOneTime", "DEFNI HOLMRAD X"), 1u);
  ASSERT_EQ(WriteProfileString(h, "SYS_DLLS", "Load", "A JAND"), 1u);
  CloseSetUp(h);
  // The script writes a list of its own first (a new key, so the mode does not matter),
  // and ends inside section 1: the fix-up still runs.
  Script("s.rc", std::string("STRINGTABLE\n") + kEndDefinitions +
                     "\n\"SYS_DLLS\", \"LoadPerProcess\", \"\"\n" + kEndKeys);
  Script("cut.rc", "STRINGTABLE\n" + Definition("G", "PROG_VX SHE_VISIBLE", "P"));
  RunExpecting({"x.ini", "s.rc"}, 0);
  auto lists = ReadProfile(ini).at("SYS_DLLS");
  EXPECT_EQ(lists.at("LoadOneTime"), Text("X TALVEKOR"));
  EXPECT_EQ(lists.at("LoadPerProcess"), Text("GORUMA"));
  EXPECT_EQ(lists.at("Load"), Text("A"));

  const uint32_t again = OpenProfile(0, ini.c_str());
  ASSERT_EQ(WriteProfileString(again, "SYS_DLLS", "Load", "VUK"), 1u);
  CloseSetUp(again);
  RunExpecting({"x.ini", "cut.rc"}, 0);
  lists = ReadProfile(ini).at("SYS_DLLS");
  EXPECT_EQ(lists.at("Load"), Text(""));
  EXPECT_EQ(lists.at("LoadOneTime"), Text("X TALVEKOR"));  // no second copy
}

TEST_F(RcScriptTest, FixUpDoesNotCreateTheApplication) {
  CloseSetUp(OpenStamped());
  Script("s.rc", "STRINGTABLE");
  RunExpecting({"x.ini", "s.rc"}, 0);
  EXPECT_EQ(ReadProfile(ini).count("SYS_DLLS"), 0u);
}

// Failures: the message, and what the run wrote before it stays.
struct RcFailure {
  const char* name;
  std::string script;
  int message;
  size_t programsBefore;  // programs of group 1 written before the failure
  const char* err;        // the line on standard error, after "profgen: "
};

const RcFailure kFailures[] = {
    {"kind_without_visibility",
     "STRINGTABLE\n" + Definition("G", "PROG_VX SHE_VISIBLE", "Ok") +
         Definition("G", "PROG_VX", "Bad"),
     2, 1,
     "s.rc:3:14: program kind \"PROG_VX\" lacks its visibility word (SHE_VISIBLE, SHE_INVISIBLE or "
     "SHE_RESERVED); the new profile new.ini stays behind with what was written before this point"},
    {"kind_in_lower_case", "STRINGTABLE\n" + Definition("G", "prog_vx SHE_VISIBLE", "Bad"), 2, 0,
     "s.rc:2:7: unknown kind word \"prog_vx\" (a category PROG_DEFAULT, PROG_FULLSCREEN, "
     "PROG_WINDOWABLEVIO, PROG_VX, PROG_VDM, PROG_WINDOWEDVDM, PROG_GROUP or PROG_RESERVED); the "
     "new profile new.ini stays behind with what was written before this point"},
    {"visibility_unknown", "STRINGTABLE\n" + Definition("G", "PROG_VX SHE_HIDDEN", "Bad"), 2, 0,
     "s.rc:2:15: unknown kind word \"SHE_HIDDEN\" (a visibility SHE_VISIBLE, SHE_INVISIBLE or "
     "SHE_RESERVED); the new profile new.ini stays behind with what was written before this point"},
    {"window_with_four_items",
     "STRINGTABLE\n" + Definition("G", "PROG_VX SHE_VISIBLE", "Ok") +
         Definition("G", "PROG_VX SHE_VISIBLE", "Bad", "10 20 300 400"),
     2, 1,
     "s.rc:3:82: window field \"10 20 300 400\" ends at item 4; it needs x, y, width, height and a "
     "state item (XYF_NORMAL, say, or a separator after the fourth number for none); the new "
     "profile new.ini stays behind with what was written before this point"},
    {"window_empty", "STRINGTABLE\n" + Definition("G", "PROG_VX SHE_VISIBLE", "Bad", ""), 2, 0,
     "s.rc:2:69: window field \"\" ends at item 1; it needs x, y, width, height and a state item "
     "(XYF_NORMAL, say, or a separator after the fourth number for none); the new profile new.ini "
     "stays behind with what was written before this point"},
    {"group_title_with_a_tab", "STRINGTABLE\n" + Definition("A\tB", "PROG_VX SHE_VISIBLE", "P"), 1,
     0,
     "s.rc:2:2: cannot find or create the group \"A\tB\": a title character the program list does "
     "not allow; the new profile new.ini stays behind with what was written before this point"},
    {"group_title_only_blanks", "STRINGTABLE\n" + Definition("   ", "PROG_VX SHE_VISIBLE", "P"), 1,
     0,
     "s.rc:2:2: cannot find or create the group \"   \": a title character the program list does "
     "not allow; the new profile new.ini stays behind with what was written before this point"},
    {"no_keyword", Definition("G", "PROG_VX SHE_VISIBLE", "P"), 1, 0,
     "s.rc: no \"STRINGTABLE\" within the first 4000 bytes (reading starts at that keyword); the "
     "new profile new.ini stays behind with what was written before this point"},
    {"keyword_past_the_first_block",
     std::string(4000, ' ') + "STRINGTABLE\n" + Definition("G", "PROG_VX SHE_VISIBLE", "P"), 1, 0,
     "s.rc: no \"STRINGTABLE\" within the first 4000 bytes (reading starts at that keyword); the "
     "new profile new.ini stays behind with what was written before this point"},
};

class RcFailureTest : public ProfgenRunTest, public ::testing::WithParamInterface<RcFailure> {};

TEST_P(RcFailureTest, MessageAndWhatStays) {
  const RcFailure& c = GetParam();
  Script("s.rc", c.script + "\n" + kEndDefinitions + "\n\"After\", \"Key\", \"v\"\n");
  RunExpecting({"new.ini", "s.rc"}, c.message, std::string("profgen: ") + c.err + "\n");
  const std::string path = dir.File("new.ini");
  EXPECT_EQ(Titles(path, kGroup1).size(), c.programsBefore);
  const ProfileContents contents = ReadProfile(path);
  EXPECT_EQ(contents.count("After"), 0u);    // the key entries were never reached
  EXPECT_EQ(contents.count("VX_INFO"), 0u);  // the run ended before the stamp
}

INSTANTIATE_TEST_SUITE_P(Failures, RcFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A failure found after the first writes reached an existing profile ends the run with
// exit() from the message path: the engine still ends, and its journal goes with it.
TEST_F(RcScriptTest, ErrorExitAfterWritesLeavesNoJournal) {
  CloseSetUp(OpenStamped());
  Script("s.rc", "STRINGTABLE\n" + Definition("G", "PROG_VX SHE_VISIBLE", "Ok") +
                     Definition("G", "PROG_VX SHE_VISIBLE", "Bad", "10 20 300 400"));
  RunExpecting({"x.ini", "s.rc"}, 2);
  // Before anything opens the profile again: an open would remove a journal left behind.
  EXPECT_NE(::access((ini + "-journal").c_str(), F_OK), 0);
  EXPECT_EQ(Titles(ini, kGroup1).size(), 1u);  // the first definition was written
}

}  // namespace

namespace {

// The warnings of a script: a mode keyword inside a comment or a longer word (it counts
// all the same), each at its place; the outcome and the message stay those of the run.
TEST_F(RcScriptTest, ModeKeywordsInCommentsAndWordsAreWarnedAbout) {
  Script("s.rc",
         "/* header: STRINGTABLE in here */\n"
         "BEGIN\n" +
             std::string(kEndDefinitions) +
             "\n"
             "  // REPLACEMODE\n"
             "  \"A\", \"k\", \"v\"\n"
             "  NOREPLACEMODE \"B\", \"k\", \"v\"\n"
             "  REPLACEMODE \"C\", \"k\", \"v\"\n"
             "  \"D\", \"STRINGTABLE\", \"v\"\n");
  RunExpecting({"new.ini", "s.rc"}, 0,
               "profgen: s.rc:1:12: warning: reading starts at this \"STRINGTABLE\", inside a "
               "comment; everything in front of it is skipped\n"
               "profgen: s.rc:4:6: warning: \"REPLACEMODE\" inside a comment switches the "
               "replace mode on all the same\n"
               "profgen: s.rc:6:5: warning: \"REPLACEMODE\" inside a longer word switches the "
               "replace mode on all the same\n");
  // Text inside a field is no keyword and no warning.
  const ProfileContents c = ReadProfile(dir.File("new.ini"));
  for (const char* app : {"A", "B", "C", "D"}) EXPECT_EQ(c.count(app), 1u) << app;
}

// After WARNING_LIMIT warnings of a kind only their count is printed, once, at the end; each
// kind is counted on its own.
TEST_F(RcScriptTest, WarningsOfAKindStopAfterTwentyAndAreCounted) {
  // 24 refused definitions (kind PROG_GROUP) after the one that makes the group, then 25 key
  // names cut.
  std::string rc = "STRINGTABLE\n" + Definition("G", "PROG_VX SHE_VISIBLE", "Made");
  for (int i = 0; i < 24; ++i) {
    rc += Definition("G", "PROG_GROUP SHE_VISIBLE", "P" + std::to_string(i));
  }
  rc += std::string(kEndDefinitions) + "\n";
  for (int i = 0; i < 25; ++i) {
    rc += "\"A" + std::to_string(i) + "\", \"" + std::string(300, 'k') + "\", \"v\"\n";
  }
  Script("s.rc", rc);
  std::string err;
  for (int i = 0; i < 20; ++i) {
    err += "profgen: s.rc:" + std::to_string(i + 3) + ":7: warning: program \"P" +
           std::to_string(i) + "\" not added to the group \"G\": the kind is not a program kind\n";
  }
  for (int i = 0; i < 20; ++i) {
    err += "profgen: s.rc:" + std::to_string(i + 28) + ":" + std::to_string(i < 10 ? 8 : 9) +
           ": warning: key name of 300 characters cut to 254\n";
  }
  err +=
      "profgen: 5 more warnings (field cut) not shown\n"
      "profgen: 4 more warnings (program definition skipped) not shown\n";
  RunExpecting({"new.ini", "s.rc"}, 0, err);
  EXPECT_EQ(Titles(dir.File("new.ini"), kGroup1).size(), 1u);
}

}  // namespace

}  // namespace profkit
