// A profile in the newer record-tagged format given to profgen: refused with message 1 and
// left byte for byte as it was; prfdown converts it; profgen then works on it. Once with a
// file encoded here (a program list with a description in the older stored form, no stamp,
// an empty value). And the file dpysetup leaves on a host that writes the newer format: it
// runs the converter itself, so profgen reads the file at once.
#include <gtest/gtest.h>

#include "workflow_fixture.h"

namespace profkit {

namespace {

const char kAppsRc[] = R"(STRINGTABLE
  "Apps", "PROG_VX SHE_VISIBLE", "", "Notes", "", "NOTES.EXE", "", "", "", "0 0 0 0 "
  "", "", "", "", "", "", "", "", "", ""
  "Colors", "Background", "9 9 9"
  "SYS_DLLS", "Load", "JAND X"
  "", "", ""
)";

TEST_F(WorkflowTest, NewerFileRefusedByProfgenUntilPrfdownConvertsIt) {
  Program calc;
  calc.category = 3;
  calc.title = "Calc";
  calc.textA = "CALC.EXE";
  calc.window = {0x1008, 0, 0, 0, 0};
  Program old;
  old.category = 2;
  old.title = "Old";
  old.textD = "";
  old.textA = "OLD.EXE";
  old.textC = "C:\\";
  old.textB = "OLD.ICO";
  old.window = {0x0008, 1, 2, 3, 4};
  Contents m;
  m[GroupApp(0)]["ProgramEntry"] = ListEntry(0, 1, 5, 0, "Apps");
  m[GroupApp(1)]["ProgramEntry"] = ListEntry(1, 1, 3, 0, "Calc") + ListEntry(2, 1, 2, 0, "Old");
  m[GroupApp(1)][PibKey(1)] = DiskPrgRecord(calc);
  m[GroupApp(1)][PibKey(2)] = Pib190Record(old);
  m["Colors"]["Background"] = Text("1 2 3");
  m["Binary"]["Empty"] = "";
  m["Binary"]["Bytes"] = std::string("\x00\xff\x01", 3);
  const std::string newer = EncodeNewer(m);
  const std::string ini = Write("user.ini", newer);
  const std::string rc = Write("apps.rc", kAppsRc);

  const ProgramResult refused = Run("profgen", {ini, rc});
  ExpectProfgen(refused, 1);
  // The line says what the file is and which program turns it into one profgen reads.
  EXPECT_EQ(refused.err, "profgen: " + ini +
                             ": in the newer record-tagged format, not the classic one; convert "
                             "it with prfdown first; the profile is unchanged\n");
  EXPECT_EQ(ReadAll(ini), newer);
  const ProgramResult check = Run("prftool", {"check", ini});
  EXPECT_EQ(check.exitStatus, 2);
  EXPECT_NE(check.err.find("newer record-tagged format"), std::string::npos) << check.err;

  ExpectQuiet(Run("prfdown", {ini}));
  {
    SCOPED_TRACE("converted");
    ExpectProfile(ini, m);
    EXPECT_EQ(Files(), (std::vector<std::string>{"apps.rc", "user.ini"}));
  }

  // No stamp: the program list is converted first (the older description is stored in the
  // current form, the current one comes back the same, the marker is left), then the RC
  // script (a new program, an existing key kept, a new module list, then fixed up since the
  // file existed), then the stamp.
  ExpectProfgen(Run("profgen", {ini, rc}), 0);
  m[GroupApp(1)][PibKey(2)] = DiskPrgRecord(old);
  m["VX_INIFILEPROGAMLISTDATA"]["PIBCONVERSION190TO300"] = Text("Conversion done  ");
  m[GroupApp(1)]["ProgramEntry"] += ListEntry(3, 1, 3, 0, "Notes");
  m[GroupApp(1)][PibKey(3)] =
      DiskPrgRecord(RcProgram(3, 0, "Notes", "", "NOTES.EXE", "", "", "", 0, 0, 0, 0));
  m["SYS_DLLS"]["Load"] = Text("X");
  m["VX_INFO"]["Version"] = Text("2.1");
  {
    SCOPED_TRACE("profgen after the conversion");
    ExpectProfile(ini, m);
  }

  // Stamped now: a second run neither converts again nor refuses the marked profile.
  ExpectProfgen(Run("profgen", {ini, rc}), 0);
  {
    SCOPED_TRACE("profgen again");
    ExpectProfile(ini, m);
  }
}

const char kBuildRc[] = R"(STRINGTABLE
  "Tools", "PROG_VX,SHE_VISIBLE", "", "Editor", "/n", "C:\ZEL\EDIT.EXE", "C:\", "",
      "EDIT.ICO", "0 0 0 0 XYF_NORMAL"
  "", "", "", "", "", "", "", "", "", ""
  "Desktop", "Wallpaper", "C:\ZEL\BLUE.BMP"
  "SYS_DLLS", "LoadPerProcess", ""
  "", "", ""
)";

const char kAgainRc[] = R"(STRINGTABLE
  "", "", "", "", "", "", "", "", "", ""
REPLACEMODE
  "VX_DISPLAYDRIVERS", "DEFAULTDRIVER", "KOLDRV32"
  "", "", ""
)";

TEST_F(WorkflowTest, DpysetupAtTheDefaultLevelLeavesAFileProfgenReads) {
  const std::string ini = Path("user.ini");
  ExpectProfgen(Run("profgen", {ini, Write("build.rc", kBuildRc)}), 0);
  Contents m;
  m[GroupApp(0)]["ProgramEntry"] = ListEntry(0, 1, 5, 0, "Tools");
  m[GroupApp(1)]["ProgramEntry"] = ListEntry(1, 1, 3, 0, "Editor");
  m[GroupApp(1)][PibKey(1)] = DiskPrgRecord(RcProgram(
      3, 0, "Editor", "/n", "C:\\ZEL\\EDIT.EXE", "C:\\", "EDIT.ICO", "XYF_NORMAL", 0, 0, 0, 0));
  m["Desktop"]["Wallpaper"] = Text("C:\\ZEL\\BLUE.BMP");
  m["SYS_DLLS"]["LoadPerProcess"] = Text("");
  m["VX_INFO"]["Version"] = Text("2.1");
  {
    SCOPED_TRACE("built");
    ExpectProfile(ini, m);
  }

  // At 20.10 the host writes the newer format and dpysetup converts it to the classic one
  // afterwards, so profgen reads it.
  ExpectQuiet(Run("dpysetup", {"/D:pelDRVa", "/C:" + ini}));
  for (const char* key : {"CURRENTDRIVER", "DEFAULTDRIVER", "PELDRVA"}) {
    m["VX_DISPLAYDRIVERS"][key] = Text("PELDRVA");
  }
  m["VX_DISPLAYDRIVERS"]["KOLDRV32"] = Text("KOLDRV32");
  m["VX_DISPLAYDRIVERS"]["MERDRV32"] = Text("MERDRV32");
  {
    SCOPED_TRACE("dpysetup at 20.10");
    ExpectProfile(ini, m);
  }

  // Stamped already: no conversion, the key entry, the module list fixed up.
  ExpectProfgen(Run("profgen", {ini, Write("again.rc", kAgainRc)}), 0);
  m["VX_DISPLAYDRIVERS"]["DEFAULTDRIVER"] = Text("KOLDRV32");
  m["SYS_DLLS"]["LoadPerProcess"] = Text("GORUMA");
  {
    SCOPED_TRACE("profgen after dpysetup");
    ExpectProfile(ini, m);
    EXPECT_EQ(Files(), (std::vector<std::string>{"again.rc", "build.rc", "user.ini"}));
  }
}

}  // namespace

}  // namespace profkit
