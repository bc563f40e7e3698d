// A client's two stored copies built by profgen, moved to a new boot drive by prflift on the
// host level that writes the newer format (prfdown converts each copy back), moved again,
// and read by profgen afterwards. Every drive reference is rewritten in every value, the
// program descriptions and the module lists included; nothing else changes.
#include <gtest/gtest.h>

#include "workflow_fixture.h"

namespace profkit {

namespace {

// Drive references in upper and lower case, at the very end of a value, in parameters, and
// forms that are none: "C:" without a backslash, ":\" with nothing in front, "E:\".
const char kIniRc[] = R"(STRINGTABLE
  "Tools", "PROG_VX,SHE_VISIBLE", "", "Editor", "/n c:\x C:", "C:\ZEL\BIN\EDIT.EXE",
      "c:\WORK", "", "E:\EDIT.ICO", "10 10 400 300 XYF_NORMAL"
  "Tools", "PROG_VDM SHE_VISIBLE", "", "Dos", "", "C:\DOS\COMMAND.COM", "C:\", "", "",
      "0 0 0 0 XYF_NORMAL"
  "", "", "", "", "", "", "", "", "", ""
  "Desktop", "Wallpaper", "C:\ZEL\BLUE.BMP"
  "Paths", "Lib", "c:\zel\dll;E:\x;C:\y;C:;:\z"
  "Paths", "Gone", "C:\GONE"
  "Paths", "Edge", "C:\"
  "SYS_DLLS", "LoadOneTime", "C:\ZEL\DLL\DEFNI HOLMRAD"
  "SYS_DLLS", "LoadPerProcess", ""
  "SYS_DLLS", "Load", "C:\ZEL\DLL\VUK.DLL JAND"
  "", "", ""
)";

const char kSyIniRc[] = R"(STRINGTABLE
  "", "", "", "", "", "", "", "", "", ""
  "SYS", "Boot", "C:\ZEL"
  "SYS", "Other", "E:\ZEL"
  "SYS_DLLS", "Load", "C:\A.DLL D:\B.DLL"
  "", "", ""
)";

const char kAgainRc[] = R"(STRINGTABLE
  "", "", "", "", "", "", "", "", "", ""
  "Desktop", "Wallpaper", "C:\ZEL\OTHER.BMP"
  "New", "Key", "C:\NEW"
  "", "", ""
)";

TEST_F(WorkflowTest, ClientCopiesBuiltMovedTwiceAndReadAgain) {
  std::filesystem::create_directories(dir.path / "client" / "ZEL");
  const std::string client = Path("client");
  const std::string ini = Path("client/ZEL/ZELINI.20");
  const std::string syini = Path("client/ZEL/ZELSYINI.20");
  const std::vector<std::string> copies = {"ZELINI.20", "ZELSYINI.20"};

  ExpectProfgen(Run("profgen", {ini, Write("ini.rc", kIniRc)}), 0);
  ExpectProfgen(Run("profgen", {syini, Write("syini.rc", kSyIniRc)}), 0);
  // A value that ends in a drive reference with no NUL after it; a key deleted, so the copy
  // the host reads has free space in it.
  ExpectQuiet(Run("prftool", {"set", syini, "SYS", "Raw", "--hex", "433a5c"}));
  ExpectQuiet(Run("prftool", {"delete", ini, "Paths", "Gone"}));
  Contents mi;
  mi[GroupApp(0)]["ProgramEntry"] = ListEntry(0, 1, 5, 0, "Tools");
  mi[GroupApp(1)]["ProgramEntry"] = ListEntry(1, 1, 3, 0, "Editor") + ListEntry(2, 1, 4, 0, "Dos");
  mi[GroupApp(1)][PibKey(1)] =
      DiskPrgRecord(RcProgram(3, 0, "Editor", "/n c:\\x C:", "C:\\ZEL\\BIN\\EDIT.EXE", "c:\\WORK",
                              "E:\\EDIT.ICO", "XYF_NORMAL", 10, 10, 400, 300));
  mi[GroupApp(1)][PibKey(2)] = DiskPrgRecord(
      RcProgram(4, 0, "Dos", "", "C:\\DOS\\COMMAND.COM", "C:\\", "", "XYF_NORMAL", 0, 0, 0, 0));
  mi["Desktop"]["Wallpaper"] = Text("C:\\ZEL\\BLUE.BMP");
  mi["Paths"]["Lib"] = Text("c:\\zel\\dll;E:\\x;C:\\y;C:;:\\z");
  mi["Paths"]["Edge"] = Text("C:\\");
  mi["SYS_DLLS"]["LoadOneTime"] = Text("C:\\ZEL\\DLL\\DEFNI HOLMRAD");
  mi["SYS_DLLS"]["LoadPerProcess"] = Text("");
  mi["SYS_DLLS"]["Load"] = Text("C:\\ZEL\\DLL\\VUK.DLL JAND");
  mi["VX_INFO"]["Version"] = Text("2.1");
  Contents ms;
  ms["SYS"]["Boot"] = Text("C:\\ZEL");
  ms["SYS"]["Other"] = Text("E:\\ZEL");
  ms["SYS"]["Raw"] = "C:\\";
  ms["SYS_DLLS"]["Load"] = Text("C:\\A.DLL D:\\B.DLL");
  ms["VX_INFO"]["Version"] = Text("2.1");
  {
    SCOPED_TRACE("built");
    ExpectProfile(ini, mi);
    ExpectProfile(syini, ms);
  }

  // C to D: the copies are written back in the newer format and converted to classic again.
  ExpectQuiet(Run("prflift", {"C", "D", client}));
  RewriteDrives(&mi, 'C', 'D');
  RewriteDrives(&ms, 'C', 'D');
  {
    SCOPED_TRACE("C to D");
    ASSERT_EQ(mi["Paths"]["Lib"], Text("D:\\zel\\dll;E:\\x;D:\\y;C:;:\\z"));
    ExpectProfile(ini, mi);
    ExpectProfile(syini, ms);
    EXPECT_EQ(Files("client/ZEL"), copies);
  }

  // A lower-case previous drive names the same drive; the copies go through the newer format
  // and back.
  ExpectQuiet(Run("prflift", {"d", "Z", client}));
  RewriteDrives(&mi, 'D', 'Z');
  RewriteDrives(&ms, 'D', 'Z');
  {
    SCOPED_TRACE("d to Z");
    ExpectProfile(ini, mi);
    ExpectProfile(syini, ms);
  }

  // Z to E over the copies the run before left classic.
  ExpectQuiet(Run("prflift", {"Z", "E", client}));
  RewriteDrives(&mi, 'Z', 'E');
  RewriteDrives(&ms, 'Z', 'E');
  {
    SCOPED_TRACE("Z to E");
    ExpectProfile(ini, mi);
    ExpectProfile(syini, ms);
    EXPECT_EQ(Files("client/ZEL"), copies);
  }

  // profgen reads the moved copies as stamped profiles: the key entries (an existing key
  // kept), the module lists brought up to date on the moved paths (DEFNI stands inside a path
  // and is no word of its own), the stamp; the other copy with no scripts is left as it is.
  ExpectProfgen(Run("profgen", {ini, Write("again.rc", kAgainRc)}), 0);
  mi["New"]["Key"] = Text("C:\\NEW");
  mi["SYS_DLLS"]["LoadOneTime"] = Text("E:\\ZEL\\DLL\\DEFNI TALVEKOR");
  mi["SYS_DLLS"]["LoadPerProcess"] = Text("GORUMA");
  mi["SYS_DLLS"]["Load"] = Text("E:\\ZEL\\DLL\\VUK.DLL");
  ExpectProfgen(Run("profgen", {syini}), 0);
  {
    SCOPED_TRACE("profgen after the moves");
    ExpectProfile(ini, mi);
    ExpectProfile(syini, ms);
  }
}

}  // namespace

}  // namespace profkit
