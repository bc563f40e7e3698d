// One user profile through all the programs that edit it: profgen builds it from an RC
// script, profgen's update script renames and removes, prftool edits keys, dpysetup writes
// the driver keys on the host level that writes the newer format and converts back, and
// profgen runs again on the already stamped result. After every step the file is sound and
// holds exactly the model: what the step changes, and every other value byte for byte.
#include <gtest/gtest.h>

#include "workflow_fixture.h"

namespace profkit {

namespace {

const char kBuildRc[] = R"(/* the group and its programs, then the key entries */
STRINGTABLE
  "Tools", "PROG_VX,SHE_VISIBLE", "", "Editor", "/n", "C:\ZEL\BIN\EDIT.EXE", "C:\WORK",
      "", "EDIT.ICO", "10 10 400 300 XYF_NORMAL"
  "Tools", "PROG_WINDOWABLEVIO SHE_VISIBLE", "", "Command Prompt", "", "CMD.EXE", "C:\",
      "", "", "0 0 0 0 XYF_MAXIMIZED"
  "Tools", "PROG_WINDOWEDVDM SHE_INVISIBLE", "", "Old Game", "", "GAME.COM", "C:\GAMES",
      "", "", "0,0,0,0,"
  "", "", "", "", "", "", "", "", "", ""
  "Colors", "Background", "204 204 204"
  "Colors", "Window", "255 255 255"
  "Desktop", "Wallpaper", "C:\ZEL\BLUE.BMP"
  "Greeting", "Text", "He said ""welcome"""
  "SYS_DLLS", "LoadOneTime", "DEFNI HOLMRAD FONTS"
  "SYS_DLLS", "LoadPerProcess", ""
  "SYS_DLLS", "Load", "DISPLAY JAND"
  "", "", ""
)";

// Renames the group, renames one program to a longer and one to a shorter title (the old
// title's tail stays behind the new NUL in the entry), removes one; the two records that
// match nothing (a group that does not exist, a program named by the group's old title)
// change nothing.
const char kUpdate[] = R"(STRINGTABLE
  "Tools", "Utilities"
  "Nothing", "Here"
  "", ""
  "Utilities", "Editor", "Text Editor"
  "Utilities", "Command Prompt", "Shell"
  "Utilities", "Old Game", ""
  "Tools", "Editor", ""
  "", "", ""
)";

const char kMainRc[] = R"(STRINGTABLE
  "Main", "PROG_DEFAULT SHE_VISIBLE", "", "Clock", "", "CLOCK.EXE", "C:\ZEL", "",
      "CLOCK.ICO", "5 5 100 100 XYF_MINIMIZED"
  "", "", "", "", "", "", "", "", "", ""
  "Desktop", "Wallpaper", "C:\ZEL\GREEN.BMP"
REPLACEMODE
  "Colors", "Background", "0 0 128"
  "Extra", "Path", "C:\ZEL;c:\APPS"
  "", "", ""
)";

const char kEmptyMain[] = R"(STRINGTABLE
  "", ""
  "Main", "Clock", ""
  "", "", ""
)";

// Over the stamped profile: a program whose title the group holds already is skipped, a new
// one takes the next entry number, a key entry keeps an existing key and one after the
// replace keyword overwrites a key dpysetup wrote.
const char kAgainRc[] = R"(STRINGTABLE
  "Utilities", "PROG_VX SHE_VISIBLE", "", "Text Editor", "", "OTHER.EXE", "", "", "",
      "1 1 1 1 XYF_NORMAL"
  "Utilities", "PROG_FULLSCREEN,SHE_VISIBLE", "", "Viewer", "-r", "D:\VIEW.EXE", "D:\", "",
      "VIEW.ICO", "0 0 640 480 XYF_NOAUTOCLOSE"
  "", "", "", "", "", "", "", "", "", ""
  "Desktop", "Wallpaper", "C:\ZEL\GREEN.BMP"
  "Late", "Key", "late value"
REPLACEMODE
  "VX_DISPLAYDRIVERS", "CURRENTDRIVER", "PELDRVA"
  "", "", ""
)";

TEST_F(WorkflowTest, ProfileBuiltUpdatedEditedGivenDriverKeysAndBuiltAgain) {
  const std::string ini = Path("user.ini");
  const std::string empty = Write("empty.rc", "");
  Contents m;

  // 1. A new profile from the RC script: the group, its three programs, the keys, the stamp.
  ExpectProfgen(Run("profgen", {ini, Write("build.rc", kBuildRc)}), 0);
  const Program editor = RcProgram(3, 0, "Editor", "/n", "C:\\ZEL\\BIN\\EDIT.EXE", "C:\\WORK",
                                   "EDIT.ICO", "XYF_NORMAL", 10, 10, 400, 300);
  const Program prompt =
      RcProgram(2, 0, "Command Prompt", "", "CMD.EXE", "C:\\", "", "XYF_MAXIMIZED", 0, 0, 0, 0);
  const Program game = RcProgram(7, 1, "Old Game", "", "GAME.COM", "C:\\GAMES", "", "", 0, 0, 0, 0);
  m[GroupApp(0)]["ProgramEntry"] = ListEntry(0, 1, 5, 0, "Tools");
  m[GroupApp(1)]["ProgramEntry"] = ListEntry(1, 1, 3, 0, "Editor") +
                                   ListEntry(2, 1, 2, 0, "Command Prompt") +
                                   ListEntry(3, 1, 7, 1, "Old Game");
  m[GroupApp(1)][PibKey(1)] = DiskPrgRecord(editor);
  m[GroupApp(1)][PibKey(2)] = DiskPrgRecord(prompt);
  m[GroupApp(1)][PibKey(3)] = DiskPrgRecord(game);
  m["Colors"]["Background"] = Text("204 204 204");
  m["Colors"]["Window"] = Text("255 255 255");
  m["Desktop"]["Wallpaper"] = Text("C:\\ZEL\\BLUE.BMP");
  m["Greeting"]["Text"] = Text("He said \"welcome\"");
  m["SYS_DLLS"]["LoadOneTime"] = Text("DEFNI HOLMRAD FONTS");
  m["SYS_DLLS"]["LoadPerProcess"] = Text("");
  m["SYS_DLLS"]["Load"] = Text("DISPLAY JAND");
  m["VX_INFO"]["Version"] = Text("2.1");
  {
    SCOPED_TRACE("built");
    ExpectProfile(ini, m);
  }

  // 2. The update script, then an RC script for a second group over the existing profile:
  // renames and the removal first, then the new group, the key entries, the module lists.
  ExpectProfgen(Run("profgen", {ini, Write("main.rc", kMainRc), Write("update.txt", kUpdate)}), 0);
  RetitleEntry(&m[GroupApp(0)]["ProgramEntry"], 0, "Utilities");
  m[GroupApp(0)]["ProgramEntry"] += ListEntry(0, 2, 5, 0, "Main");
  std::string& tools = m[GroupApp(1)]["ProgramEntry"];
  RetitleEntry(&tools, 0, "Text Editor");
  RetitleEntry(&tools, 1, "Shell");
  RemoveEntry(&tools, 2);
  Program renamed = editor;
  renamed.title = "Text Editor";
  m[GroupApp(1)][PibKey(1)] = DiskPrgRecord(renamed);
  Program shell = prompt;
  shell.title = "Shell";
  m[GroupApp(1)][PibKey(2)] = DiskPrgRecord(shell);
  m[GroupApp(1)].erase(PibKey(3));
  m[GroupApp(2)]["ProgramEntry"] = ListEntry(1, 2, 0, 0, "Clock");
  m[GroupApp(2)][PibKey(1)] = DiskPrgRecord(RcProgram(
      0, 0, "Clock", "", "CLOCK.EXE", "C:\\ZEL", "CLOCK.ICO", "XYF_MINIMIZED", 5, 5, 100, 100));
  m["Colors"]["Background"] = Text("0 0 128");
  m["Extra"]["Path"] = Text("C:\\ZEL;c:\\APPS");
  m["SYS_DLLS"]["LoadOneTime"] = Text("FONTS TALVEKOR");
  m["SYS_DLLS"]["LoadPerProcess"] = Text("GORUMA");
  m["SYS_DLLS"]["Load"] = Text("DISPLAY");
  {
    SCOPED_TRACE("updated");
    ASSERT_EQ(tools.substr(67 + 6, 15), std::string("Shell\0d Prompt\0", 15));
    ExpectProfile(ini, m);
  }

  // 3. prftool edits: a text over an existing key, then a batch with binary data, deletions
  // and names holding a tab and a code page 850 letter.
  ExpectQuiet(Run("prftool", {"set", ini, "Desktop", "Wallpaper", "c:\\ZEL\\RED.BMP"}));
  const std::string ops =
      "data\tBinary\tBlob\t00433a5c01ff633a5c\n"
      "delapp\tGreeting\n"
      "delkey\tColors\tWindow\n"
      "set\tSYS_DLLS\tLoad\tC:\\\\ZEL\\\\PELT.DLL PELT DISPLAY JAND\n"
      "set\tTabs\tKey\\twith tab\tline\\none\n"
      "set\tNational\tCaf\\x82\tvalue\\xff\n";
  ExpectQuiet(Run("prftool", {"apply", ini, Write("edits.txt", ops)}));
  m["Desktop"]["Wallpaper"] = Text("c:\\ZEL\\RED.BMP");
  m["Binary"]["Blob"] = std::string("\x00\x43\x3a\x5c\x01\xff\x63\x3a\x5c", 9);
  m.erase("Greeting");
  m["Colors"].erase("Window");
  m["SYS_DLLS"]["Load"] = Text("C:\\ZEL\\PELT.DLL PELT DISPLAY JAND");
  m["Tabs"]["Key\twith tab"] = Text("line\none");
  m["National"]["Caf\x82"] = Text("value\xff");
  {
    SCOPED_TRACE("edited");
    ExpectProfile(ini, m);
  }

  // 4. Removing the last program of Main deletes its group application; the group stays in
  // the root list and, empty and titled Main, is made invisible. An empty RC script does
  // nothing, not even the module lists.
  ExpectProfgen(Run("profgen", {ini, empty, Write("empty-main.txt", kEmptyMain)}), 0);
  m.erase(GroupApp(2));
  SetEntryVisibility(&m[GroupApp(0)]["ProgramEntry"], 1, 1);
  {
    SCOPED_TRACE("Main emptied");
    ExpectProfile(ini, m);
  }

  // 5. dpysetup on the level where the host writes the newer format and prfdown converts it
  // back: the driver and font keys, nothing else changed, no converter files left.
  ExpectQuiet(Run("dpysetup", {"/D:merdrv32", "/C:" + ini}, kConvertAfter));
  for (const char* key : {"CURRENTDRIVER", "DEFAULTDRIVER"}) {
    m["VX_DISPLAYDRIVERS"][key] = Text("MERDRV32");
  }
  for (const char* key : {"KOLDRV32", "MERDRV32", "PELDRVA"}) {
    m["VX_DISPLAYDRIVERS"][key] = Text(key);
  }
  for (const char* font : {"KELPO", "SANDE", "VARDO"}) {
    m["VX_Fonts"][font] = Text(std::string("\\ZEL\\DLL\\") + font + ".FON");
  }
  {
    SCOPED_TRACE("first dpysetup");
    ExpectProfile(ini, m);
  }

  // 6. Again with another driver over the converted file: the two driver keys replaced, the
  // font keys of the first run kept.
  ExpectQuiet(Run("dpysetup", {"/Dkoldrv32", "/C" + ini}, kConvertAfter));
  m["VX_DISPLAYDRIVERS"]["CURRENTDRIVER"] = Text("KOLDRV32");
  m["VX_DISPLAYDRIVERS"]["DEFAULTDRIVER"] = Text("KOLDRV32");
  {
    SCOPED_TRACE("second dpysetup");
    ExpectProfile(ini, m);
    EXPECT_EQ(Files(), (std::vector<std::string>{"build.rc", "edits.txt", "empty-main.txt",
                                                 "empty.rc", "main.rc", "update.txt", "user.ini"}));
  }

  // 7. profgen over the converter's file, already stamped: the RC script's additions, the
  // module lists (PELT and JAND go; the path that merely contains PELT stays), the stamp
  // written again with the same value, Main still empty and invisible.
  ExpectProfgen(Run("profgen", {ini, Write("again.rc", kAgainRc)}), 0);
  tools += ListEntry(3, 1, 1, 0, "Viewer");
  m[GroupApp(1)][PibKey(3)] = DiskPrgRecord(RcProgram(
      1, 0, "Viewer", "-r", "D:\\VIEW.EXE", "D:\\", "VIEW.ICO", "XYF_NOAUTOCLOSE", 0, 0, 640, 480));
  m["Late"]["Key"] = Text("late value");
  m["VX_DISPLAYDRIVERS"]["CURRENTDRIVER"] = Text("PELDRVA");
  m["SYS_DLLS"]["Load"] = Text("C:\\ZEL\\PELT.DLL DISPLAY");
  {
    SCOPED_TRACE("built again");
    ExpectProfile(ini, m);
  }
}

}  // namespace

// A profile that dpysetup creates, filled by profgen on release 2.0, rewritten whole by the
// host's classic writer (host level 20.00), then updated by profgen on release 2.1.
const char kFillRc[] = R"(STRINGTABLE
  "Tools", "PROG_VX SHE_VISIBLE", "", "Editor", "", "E.EXE", "C:\", "", "", "1 2 3 4 XYF_INVISIBLE"
  "Tools", "PROG_VDM SHE_VISIBLE", "", "Old Game", "", "G.COM", "", "", "", "0 0 0 0 XYF_NORMAL"
  "", "", "", "", "", "", "", "", "", ""
  "VX_Fonts", "KELPO", "\OTHER.FON"
  "SYS_DLLS", "LoadOneTime", "A"
  "", "", ""
)";

const char kTrimUpdate[] = R"(STRINGTABLE
  "Tools", "Main"
  "", ""
  "Main", "Old Game", ""
  "Main", "Editor", "Ed"
  "", "", ""
)";

TEST_F(WorkflowTest, ProfileCreatedByDpysetupFilledByProfgenAndRewrittenByAClassicHost) {
  const std::string ini = Path("new.ini");
  Contents m;

  ExpectQuiet(Run("dpysetup", {"/D:merdrv32", "/C:" + ini}, kConvertAfter));
  for (const char* key : {"CURRENTDRIVER", "DEFAULTDRIVER", "KOLDRV32", "MERDRV32", "PELDRVA"}) {
    m["VX_DISPLAYDRIVERS"][key] =
        Text(std::string(key).find("DRIVER") == std::string::npos ? key : "MERDRV32");
  }
  for (const char* font : {"KELPO", "SANDE", "VARDO"}) {
    m["VX_Fonts"][font] = Text(std::string("\\ZEL\\DLL\\") + font + ".FON");
  }
  {
    SCOPED_TRACE("created by dpysetup");
    ExpectProfile(ini, m);
  }

  // No stamp yet: the conversion finds no groups and leaves no marker; the RC script keeps the
  // font key dpysetup wrote and, the file having existed, fixes up the module list.
  ExpectProfgen(Run("profgen", {ini, Write("fill.rc", kFillRc)}, "20.05"), 0);
  const Program editor =
      RcProgram(3, 0, "Editor", "", "E.EXE", "C:\\", "", "XYF_INVISIBLE", 1, 2, 3, 4);
  m[GroupApp(0)]["ProgramEntry"] = ListEntry(0, 1, 5, 0, "Tools");
  m[GroupApp(1)]["ProgramEntry"] =
      ListEntry(1, 1, 3, 0, "Editor") + ListEntry(2, 1, 4, 0, "Old Game");
  m[GroupApp(1)][PibKey(1)] = DiskPrgRecord(editor);
  m[GroupApp(1)][PibKey(2)] =
      DiskPrgRecord(RcProgram(4, 0, "Old Game", "", "G.COM", "", "", "XYF_NORMAL", 0, 0, 0, 0));
  m["SYS_DLLS"]["LoadOneTime"] = Text("A TALVEKOR");
  m["VX_INFO"]["Version"] = Text("2.0");
  {
    SCOPED_TRACE("filled on release 2.0");
    ExpectProfile(ini, m);
  }

  // Below 20.10 the host writes the classic format itself, the whole file in its own layout.
  ExpectQuiet(Run("dpysetup", {"/D:koldrv32", "/C:" + ini}, "20.00"));
  m["VX_DISPLAYDRIVERS"]["CURRENTDRIVER"] = Text("KOLDRV32");
  m["VX_DISPLAYDRIVERS"]["DEFAULTDRIVER"] = Text("KOLDRV32");
  {
    SCOPED_TRACE("rewritten by the classic host");
    ExpectProfile(ini, m);
  }

  // The group renamed to Main keeps programs, so it stays visible; the stamp becomes "2.1".
  ExpectProfgen(Run("profgen", {ini, Write("empty.rc", ""), Write("trim.txt", kTrimUpdate)}), 0);
  std::string& root = m[GroupApp(0)]["ProgramEntry"];
  RetitleEntry(&root, 0, "Main");
  std::string& list = m[GroupApp(1)]["ProgramEntry"];
  RemoveEntry(&list, 1);
  RetitleEntry(&list, 0, "Ed");
  m[GroupApp(1)].erase(PibKey(2));
  Program ed = editor;
  ed.title = "Ed";
  m[GroupApp(1)][PibKey(1)] = DiskPrgRecord(ed);
  m["VX_INFO"]["Version"] = Text("2.1");
  {
    SCOPED_TRACE("updated on release 2.1");
    ASSERT_EQ(list.substr(6, 7), std::string("Ed\0tor\0", 7));
    ExpectProfile(ini, m);
  }
}

}  // namespace profkit
