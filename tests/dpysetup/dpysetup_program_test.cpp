// End-to-end runs of build/bin/dpysetup in a temporary directory: exit statuses, nothing
// printed, and the exact bytes of the profile and text files it leaves. From level 20.10 on
// the real build/bin/prfdown beside it converts the profile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "dpysetup_fixture.h"
#include "support/env_guard.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

const std::string kProgram = std::string(PROFKIT_BIN_DIR) + "/dpysetup";
const std::string kConverter = std::string(PROFKIT_BIN_DIR) + "/prfdown";

using Env = std::map<std::string, std::optional<std::string>>;

class DpySetupProgramTest : public ::testing::Test {
 protected:
  ProgramResult Run(const std::vector<std::string>& args, const std::string& level = "20.10",
                    Env env = {}, const std::string& program = kProgram) {
    env.emplace("ZEL_VERSION", level);
    env.emplace("ZEL_CODEPAGE", "850");
    env.emplace("ZEL_SYSTEM_PROFILE", std::nullopt);
    env.emplace("ZEL_USER_PROFILE", std::nullopt);
    return RunBuiltProgram(program, args, env, dir_.path.string());
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  Bytes File(const std::string& name) const { return ReadFileBytes(dir_.File(name)); }
  std::string TextOf(const std::string& name) const {
    Bytes bytes = File(name);
    return std::string(bytes.begin(), bytes.end());
  }

  TempDir dir_;
};

struct TableRun {
  const char* what;
  std::vector<std::string> args;
  int status;
  const char* driver;  // the driver x.ini must hold; null: no x.ini at all
  bool fonts;
  const char* err = "";   // the line on standard error after "dpysetup: "; "": none
  std::string warn = "";  // the warning lines before it, whole
};

// The warning for an argument that is ignored, and for a driver none of the table's.
std::string Ignored(const std::string& arg) {
  return "dpysetup: warning: argument \"" + arg +
         "\" ignored: not one of /D:DRIVER, /C:PROFILE, /Q:FILE\n";
}
const std::string kHelpIgnored =
    "dpysetup: warning: argument \"/h\" ignored: /h counts only as the first argument\n";
std::string UnknownDriver(const std::string& driver) {
  return "dpysetup: x.ini: warning: display driver " + driver +
         " is not one of KOLDRV32, MERDRV32, PELDRVA; written as given\n";
}

class DpySetupTableTest : public DpySetupProgramTest,
                          public ::testing::WithParamInterface<TableRun> {};

TEST_P(DpySetupTableTest, StatusAndProfile) {
  const TableRun& c = GetParam();
  ProgramResult r = Run(c.args);
  EXPECT_EQ(c.status, r.exitStatus);
  EXPECT_EQ("", r.out);
  EXPECT_EQ(c.warn + (*c.err == '\0' ? std::string() : std::string("dpysetup: ") + c.err + "\n"),
            r.err);
  if (c.driver == nullptr) {
    EXPECT_EQ(std::vector<std::string>{}, Files());
    return;
  }
  EXPECT_EQ(std::vector<std::string>{"x.ini"}, Files());
  // Level 20.10: written in the newer format, then converted to the classic one.
  EXPECT_EQ(0xFF, File("x.ini").at(0));
  EXPECT_EQ(Describe(EncodeProfile(ExpectedTables(c.driver, c.fonts), true)),
            Describe(File("x.ini")));
}

const std::string k23(23, 'D');
const std::string k115 = std::string(111, 'p') + ".ini";

INSTANTIATE_TEST_SUITE_P(
    DpySetup, DpySetupTableTest,
    ::testing::Values(
        TableRun{"fonts_for_merdrv32", {"/D:merdrv32", "/C:x.ini"}, 0, "MERDRV32", true},
        TableRun{"no_colon_no_fonts", {"/Dkoldrv32", "/Cx.ini"}, 0, "KOLDRV32", false},
        TableRun{"letters_any_case", {"/d:MerDrv32", "/c:x.ini"}, 0, "MERDRV32", true},
        // A driver name that none of the table's is written as given, with a warning.
        TableRun{"fonts_only_for_exact_name",
                 {"/D:merdrv32x", "/C:x.ini"},
                 0,
                 "MERDRV32X",
                 false,
                 "",
                 UnknownDriver("MERDRV32X")},
        TableRun{"later_replaces_earlier",
                 {"/D:merdrv32", "/C:y.ini", "/D:peldrva", "/C:x.ini"},
                 0,
                 "PELDRVA",
                 false},
        TableRun{"others_ignored",
                 {"junk", "-D:no", "/X:no", "/", "/Dpeldrva", "/Cx.ini"},
                 0,
                 "PELDRVA",
                 false,
                 "",
                 Ignored("junk") + Ignored("-D:no") + Ignored("/X:no") + Ignored("/")},
        // Code page 850: e acute becomes its capital, as the host's case mapping does.
        TableRun{"national_upper_case",
                 {"/D:\x82"
                  "cran",
                  "/C:x.ini"},
                 0,
                 "\x90"
                 "CRAN",
                 false,
                 "",
                 UnknownDriver("\x90"
                               "CRAN")},
        TableRun{
            "empty_query_is_no_query", {"/Q:", "/D:merdrv32", "/C:x.ini"}, 0, "MERDRV32", true},
        TableRun{
            "one_colon_skipped", {"/D::a", "/C:x.ini"}, 0, ":A", false, "", UnknownDriver(":A")},
        TableRun{"help_second_ignored",
                 {"/D:merdrv32", "/h", "/C:x.ini"},
                 0,
                 "MERDRV32",
                 true,
                 "",
                 kHelpIgnored},
        TableRun{"longest_driver",
                 {"/D:" + k23, "/C:x.ini"},
                 0,
                 k23.c_str(),
                 false,
                 "",
                 UnknownDriver(k23)},
        // A profile named without its /C: is ignored, and the line says so.
        TableRun{"profile_without_its_option",
                 {"/D:merdrv32", "u.ini"},
                 2,
                 nullptr,
                 false,
                 "no profile file given (/C:PROFILE) (see: dpysetup --help)",
                 Ignored("u.ini")},
        TableRun{"profile_only",
                 {"/C:x.ini"},
                 2,
                 nullptr,
                 false,
                 "no display driver given (/D:DRIVER) (see: dpysetup --help)"},
        TableRun{"driver_only",
                 {"/D:merdrv32"},
                 2,
                 nullptr,
                 false,
                 "no profile file given (/C:PROFILE) (see: dpysetup --help)"},
        TableRun{"nothing",
                 {},
                 2,
                 nullptr,
                 false,
                 "no display driver given (/D:DRIVER) (see: dpysetup --help)"},
        TableRun{"empty_driver",
                 {"/D:", "/C:x.ini"},
                 2,
                 nullptr,
                 false,
                 "no display driver given (/D:DRIVER) (see: dpysetup --help)"},
        TableRun{"empty_profile",
                 {"/D:merdrv32", "/C"},
                 2,
                 nullptr,
                 false,
                 "no profile file given (/C:PROFILE) (see: dpysetup --help)"},
        TableRun{"help_second_with_profile_only",
                 {"/C:x.ini", "/h"},
                 2,
                 nullptr,
                 false,
                 "no display driver given (/D:DRIVER) (see: dpysetup --help)",
                 kHelpIgnored},
        TableRun{"help_first", {"/h", "/D:merdrv32", "/C:x.ini"}, 0, nullptr, false},
        TableRun{"help_first_upper", {"/H"}, 0, nullptr, false},
        TableRun{"driver_too_long",
                 {"/D:" + k23 + "X", "/C:x.ini"},
                 2,
                 nullptr,
                 false,
                 "/D: driver name of 24 characters, longer than 23 (see: dpysetup --help)"},
        TableRun{"profile_too_long",
                 {"/D:merdrv32", "/C:" + k115 + "x"},
                 2,
                 nullptr,
                 false,
                 "/C: path of 116 characters, longer than 115 (see: dpysetup --help)"},
        TableRun{"help_option_not_alone_is_ignored",
                 {"--help", "/C:x.ini"},
                 2,
                 nullptr,
                 false,
                 "no display driver given (/D:DRIVER) (see: dpysetup --help)",
                 Ignored("--help")}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(DpySetupProgramTest, LongestProfilePathIsTaken) {
  ProgramResult r = Run({"/D:merdrv32", "/C:" + k115}, "20.00");
  EXPECT_EQ(0, r.exitStatus);
  EXPECT_EQ(ToHex(EncodeProfile(ExpectedTables("MERDRV32", true), false)), ToHex(File(k115)));
}

// The whole classic file of one run, worked out by hand from the layout: header, the
// application record and its name at 20, then per key its record, name and value.
TEST_F(DpySetupProgramTest, ClassicFileOfOneRunByteForByte) {
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const Bytes want = cat({
      HexBytes("FFFFFFFF 14000000 14010000 00000000 00000000"),  // fileEnd 276
      HexBytes("00000000 3A000000 00000000 1200 1200 28000000"),
      Text("VX_DISPLAYDRIVERS"),
      HexBytes("69000000 00000000 0E00 0E00 52000000 0900 0900 60000000"),  // @58
      Text("CURRENTDRIVER"),
      Text("KOLDRV32"),
      HexBytes("98000000 00000000 0E00 0E00 81000000 0900 0900 8F000000"),  // @105
      Text("DEFAULTDRIVER"),
      Text("KOLDRV32"),
      HexBytes("C2000000 00000000 0900 0900 B0000000 0900 0900 B9000000"),  // @152
      Text("KOLDRV32"),
      Text("KOLDRV32"),
      HexBytes("EC000000 00000000 0900 0900 DA000000 0900 0900 E3000000"),  // @194
      Text("MERDRV32"),
      Text("MERDRV32"),
      HexBytes("00000000 00000000 0800 0800 04010000 0800 0800 0C010000"),  // @236
      Text("PELDRVA"),
      Text("PELDRVA"),
  });
  ASSERT_EQ(276u, want.size());
  EXPECT_EQ(0, Run({"/Dkoldrv32", "/Cx.ini"}, "20.00").exitStatus);
  EXPECT_EQ(ToHex(want), ToHex(File("x.ini")));
}

TEST_F(DpySetupProgramTest, ExistingProfileKeepsItsOtherContents) {
  HostProfileData before;
  before.apps.push_back({"Other", {{"k", Text("v")}}});
  before.apps.push_back(
      {"VX_DISPLAYDRIVERS", {{"OLDDRV", Text("OLDDRV")}, {"CURRENTDRIVER", Text("OLDDRV")}}});
  ASSERT_TRUE(WriteFileBytes(dir_.File("x.ini"), EncodeProfile(before, false)));
  ProgramResult r = Run({"/D:koldrv32", "/C:x.ini"}, "20.00");
  EXPECT_EQ(0, r.exitStatus);
  // Level 20.00: still classic; existing keys keep their place, new ones follow.
  EXPECT_EQ(
      "Other: k=v\\x00; | VX_DISPLAYDRIVERS: OLDDRV=OLDDRV\\x00; "
      "CURRENTDRIVER=KOLDRV32\\x00; DEFAULTDRIVER=KOLDRV32\\x00; KOLDRV32=KOLDRV32\\x00; "
      "MERDRV32=MERDRV32\\x00; PELDRVA=PELDRVA\\x00;",
      Describe(File("x.ini")));
  EXPECT_EQ(0xFF, File("x.ini")[0]);
}

TEST_F(DpySetupProgramTest, ProfileThatCannotBeOpenedIsStatus4) {
  std::filesystem::create_directory(dir_.File("sub"));
  ASSERT_TRUE(WriteFileBytes(dir_.File("bad.ini"), Text("not a profile at all")));
  const struct {
    const char* path;
    const char* reason;
  } cases[] = {{"no/such/x.ini", "no such file"},
               {"sub", "it is a directory"},
               {"bad.ini", "not a well-formed profile"}};
  for (const auto& c : cases) {
    ProgramResult r = Run({"/D:merdrv32", std::string("/C:") + c.path}, "20.00");
    EXPECT_EQ(4, r.exitStatus) << c.path;
    EXPECT_EQ("", r.out);
    EXPECT_EQ(std::string("dpysetup: ") + c.path + ": cannot open the profile: " + c.reason + "\n",
              r.err);
  }
  EXPECT_EQ(Text("not a profile at all"), File("bad.ini"));
  EXPECT_EQ((std::vector<std::string>{"bad.ini", "sub"}), Files());
}

// /Q: the install target of the system profile into a text file.
class DpySetupQueryTest : public DpySetupProgramTest {
 protected:
  void SetUp() override {
    system_ = dir_.File("system.ini");
    HostProfileData data;
    data.apps.push_back({"VORQInstall", {{"VORQInstallTarget", Text("C:\\TARGET")}}});
    ASSERT_TRUE(WriteFileBytes(system_, EncodeProfile(data, false)));
  }
  ProgramResult RunQuery(const std::vector<std::string>& args) {
    return Run(args, "20.26", Env{{"ZEL_SYSTEM_PROFILE", system_}});
  }
  std::string system_;
};

TEST_F(DpySetupQueryTest, WritesTheTargetAndIgnoresTheOtherOptions) {
  ProgramResult r = RunQuery({"/Q:out.txt", "/D:MERDRV32", "/C:x.ini"});
  EXPECT_EQ(0, r.exitStatus);
  EXPECT_EQ("", r.out + r.err);
  EXPECT_EQ("C:\\TARGET", TextOf("out.txt"));
  EXPECT_EQ((std::vector<std::string>{"out.txt", "system.ini"}), Files());
  // An existing longer file is replaced, not overwritten in part.
  ASSERT_TRUE(WriteFileBytes(dir_.File("out.txt"), Bytes(200, 'z')));
  EXPECT_EQ(0, RunQuery({"/q:out.txt"}).exitStatus);
  EXPECT_EQ("C:\\TARGET", TextOf("out.txt"));
}

TEST_F(DpySetupQueryTest, MissingValueDeletesTheFile) {
  struct Case {
    const char* what;
    Env env;
    const char* why;  // the end of the line on standard error
  };
  HostProfileData other;
  other.apps.push_back({"VORQInstall", {{"Elsewhere", Text("x")}}});
  ASSERT_TRUE(WriteFileBytes(dir_.File("other.ini"), EncodeProfile(other, true)));
  const char* noValue =
      "the system profile has no VORQInstall/VORQInstallTarget (no such application or key)";
  for (const Case& c :
       {Case{"key missing", Env{{"ZEL_SYSTEM_PROFILE", dir_.File("other.ini")}}, noValue},
        Case{"file missing", Env{{"ZEL_SYSTEM_PROFILE", dir_.File("none.ini")}}, noValue},
        Case{"setting unset", Env{}, "no system profile (ZEL_SYSTEM_PROFILE is not set)"}}) {
    ASSERT_TRUE(WriteFileBytes(dir_.File("out.txt"), Text("old")));
    ProgramResult r = Run({"/Q:out.txt"}, "20.10", c.env);
    EXPECT_EQ(0, r.exitStatus) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.txt"))) << c.what;
    // The status stays 0; the line says why there is no file.
    EXPECT_EQ(std::string("dpysetup: out.txt: not written: ") + c.why + "\n", r.err) << c.what;
  }
}

TEST_F(DpySetupQueryTest, TextIsCutTo79BytesAndAnEmptyTextMakesAnEmptyFile) {
  struct Case {
    std::string value;
    std::string file;
  };
  for (const Case& c : {Case{std::string(100, 'L'), std::string(79, 'L')}, Case{"", ""},
                        Case{std::string("ab\0cd", 5), "ab"}}) {
    HostProfileData data;
    Bytes value(c.value.begin(), c.value.end());
    value.push_back(0);
    data.apps.push_back({"VORQInstall", {{"VORQInstallTarget", value}}});
    ASSERT_TRUE(WriteFileBytes(system_, EncodeProfile(data, true)));
    EXPECT_EQ(0, RunQuery({"/Q:out.txt"}).exitStatus);
    ASSERT_TRUE(std::filesystem::exists(dir_.File("out.txt")));
    EXPECT_EQ(c.file, TextOf("out.txt"));
  }
}

TEST_F(DpySetupQueryTest, PathLimits) {
  std::string longest = std::string(75, 'q') + ".txt";
  EXPECT_EQ(0, RunQuery({"/Q:" + longest}).exitStatus);
  EXPECT_EQ("C:\\TARGET", TextOf(longest));
  // One more and the run is refused before anything is deleted.
  std::string tooLong = "q" + longest;
  ASSERT_TRUE(WriteFileBytes(dir_.File(tooLong), Text("keep")));
  ProgramResult r = RunQuery({"/Q:" + tooLong});
  EXPECT_EQ(2, r.exitStatus);
  EXPECT_EQ("dpysetup: /Q: path of 80 characters, longer than 79\n", r.err);
  EXPECT_EQ(Text("keep"), File(tooLong));
  // A file that cannot be made is no failure of the status; the line says so.
  r = RunQuery({"/Q:no/such/out.txt"});
  EXPECT_EQ(0, r.exitStatus);
  EXPECT_EQ("dpysetup: no/such/out.txt: cannot create it: no such file\n", r.err);
  // /D and /C play no part here, not even their limits.
  EXPECT_EQ(0,
            RunQuery({"/Q:" + longest, "/D:" + std::string(40, 'D'), "/C:" + std::string(200, 'c')})
                .exitStatus);
  EXPECT_EQ("C:\\TARGET", TextOf(longest));
}

// The converter step from level 20.10 on, with the real prfdown beside dpysetup: the host's
// profile services write the newer format there, which profgen does not read.
TEST_F(DpySetupProgramTest, FromLevel2010TheProfileIsConvertedToClassic) {
  for (const char* level : {"20.10", "20.26"}) {
    for (const char* name : {"x.ini", "my profile.ini"}) {
      std::filesystem::remove(dir_.File(name));
      ProgramResult r = Run({"/D:merdrv32", std::string("/C:") + name}, level);
      EXPECT_EQ(0, r.exitStatus) << level << " " << name;
      EXPECT_EQ("", r.out + r.err);
      Bytes file = File(name);
      ASSERT_GE(file.size(), 4u);
      EXPECT_EQ(ToHex(HexBytes("FFFFFFFF")), ToHex(Bytes(file.begin(), file.begin() + 4)));
      EXPECT_EQ(Describe(EncodeProfile(ExpectedTables("MERDRV32", true), true)), Describe(file));
    }
  }
  EXPECT_EQ((std::vector<std::string>{"my profile.ini", "x.ini"}), Files());
}

// A second run over the converted (classic) file writes it again and converts it again.
TEST_F(DpySetupProgramTest, RunTwiceConvertsTwice) {
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(0, Run({"/D:merdrv32", "/C:x.ini"}).exitStatus) << run;
    EXPECT_EQ(0xFF, File("x.ini").at(0)) << run;
    EXPECT_EQ(Describe(EncodeProfile(ExpectedTables("MERDRV32", true), true)),
              Describe(File("x.ini")));
  }
  EXPECT_EQ(std::vector<std::string>{"x.ini"}, Files());
}

TEST_F(DpySetupProgramTest, ConverterRunsOnEveryLevelThatWritesTheNewerFormat) {
  struct Case {
    const char* level;
    bool converted;  // the host wrote the newer format, and the converter made it classic
  };
  for (const Case& c :
       {Case{"20.10", true}, Case{"20.25", true}, Case{"20.27", true}, Case{"21.00", true},
        Case{"26.20", true}, Case{"20.09", false}, Case{"20.00", false}, Case{"19.26", false}}) {
    std::filesystem::remove(dir_.File("x.ini"));
    EXPECT_EQ(0, Run({"/D:merdrv32", "/C:x.ini"}, c.level).exitStatus) << c.level;
    const Bytes want = EncodeProfile(ExpectedTables("MERDRV32", true), false);
    if (c.converted) {
      EXPECT_EQ(0xFF, File("x.ini").at(0)) << c.level;
      EXPECT_EQ(Describe(want), Describe(File("x.ini"))) << c.level;
    } else {
      // The host's own classic file, untouched by any converter.
      EXPECT_EQ(ToHex(want), ToHex(File("x.ini"))) << c.level;
    }
  }
}

// When the profile cannot be opened the converter still runs, and its status alone counts.
TEST_F(DpySetupProgramTest, FailingConverterStatusReplacesTheOpenFailure) {
  ProgramResult direct = RunBuiltProgram(kConverter, {"no/such/x.ini"}, {}, dir_.path.string());
  ASSERT_GT(direct.exitStatus, 0);
  ProgramResult r = Run({"/D:merdrv32", "/C:no/such/x.ini"});
  EXPECT_EQ(100 + direct.exitStatus, r.exitStatus);
  EXPECT_EQ("", r.out);

  // Not a profile: the open fails (4), the converter refuses it as malformed (65).
  ASSERT_TRUE(WriteFileBytes(dir_.File("bad.ini"), Text("not a profile at all")));
  r = Run({"/D:merdrv32", "/C:bad.ini"});
  EXPECT_EQ(165, r.exitStatus);
  EXPECT_EQ(Text("not a profile at all"), File("bad.ini"));
  // dpysetup's own reason first, then prfdown's own line, then dpysetup's, which names the
  // status that decided.
  EXPECT_EQ(
      "dpysetup: bad.ini: cannot open the profile: not a well-formed profile\n"
      "prfdown: bad.ini: not a profile: neither the newer format's magic 0xAABBCCDD nor the "
      "classic signature 0xFFFFFFFF at offset 0\n"
      "dpysetup: bad.ini: prfdown ended with status 65 (its own line says why)\n",
      r.err);
}

// dpysetup's own failure before the converter (the host could not read the profile) is said
// first, then prfdown's own line, then the status that decided; the statuses are those of
// before. The profile is left as it was.
TEST_F(DpySetupProgramTest, OwnFailureIsSaidBeforeTheConverterRuns) {
  ASSERT_TRUE(WriteFileBytes(dir_.File("j.ini"), Text("junk")));
  ASSERT_TRUE(WriteFileBytes(dir_.File("held.ini"), Text("")));
  const struct {
    const char* path;
    int status;
    const char* err;
  } cases[] = {
      {"j.ini", 165,
       "dpysetup: j.ini: cannot open the profile: not a well-formed profile\n"
       "prfdown: j.ini: not a profile: neither the newer format's magic 0xAABBCCDD nor the "
       "classic signature 0xFFFFFFFF at offset 0\n"
       "dpysetup: j.ini: prfdown ended with status 65 (its own line says why)\n"},
      {"nodir/u.ini", 102,
       "dpysetup: nodir/u.ini: cannot open the profile: no such file\n"
       "prfdown: nodir/u.ini: cannot open: no such file\n"
       "dpysetup: nodir/u.ini: prfdown ended with status 2 (its own line says why)\n"},
      // Held by another program with deny-write, as the host's own services hold a profile.
      {"held.ini", 132,
       "dpysetup: held.ini: cannot open the profile: in use by another program\n"
       "prfdown: held.ini: cannot open: in use by another program\n"
       "dpysetup: held.ini: prfdown ended with status 32 (its own line says why)\n"},
  };
  const int fd = ::open(dir_.File("held.ini").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ProgramResult r = Run({"/D:merdrv32", std::string("/C:") + c.path});
    EXPECT_EQ(c.status, r.exitStatus);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.err, r.err);
  }
  ::close(fd);
  EXPECT_EQ(Text("junk"), File("j.ini"));
  EXPECT_EQ(Text(""), File("held.ini"));
  EXPECT_EQ((std::vector<std::string>{"held.ini", "j.ini"}), Files());
}

// A dpysetup alone in a directory, with no prfdown on PATH either; and one beside a stand-in
// converter whose status does not fit 100 + n.
TEST_F(DpySetupProgramTest, ConverterMissingOrOutOfRange) {
  TempDir bin;
  std::string alone = bin.File("dpysetup");
  std::filesystem::copy_file(kProgram, alone);
  ::chmod(alone.c_str(), 0755);
  ProgramResult r = Run({"/D:merdrv32", "/C:x.ini"}, "20.26", Env{{"PATH", "/nonexistent"}}, alone);
  EXPECT_EQ(100 + 127, r.exitStatus);
  EXPECT_EQ(
      "dpysetup: x.ini: cannot run prfdown (none beside dpysetup, none on PATH); the profile "
      "stays in the format the host wrote\n",
      r.err);
  // The profile itself was written before the converter was looked for.
  EXPECT_EQ(ToHex(EncodeProfile(ExpectedTables("MERDRV32", true), true)), ToHex(File("x.ini")));

  std::ofstream script(bin.File("prfdown"));
  script << "#!/bin/sh\nexit 200\n";
  script.close();
  ::chmod(bin.File("prfdown").c_str(), 0755);
  r = Run({"/D:merdrv32", "/C:x.ini"}, "20.26", Env{{"PATH", "/nonexistent"}}, alone);
  EXPECT_EQ(255, r.exitStatus) << "300 must not wrap round to 44";
}

// A profile named like one of prfdown's options, or like an option it does not have, is
// still converted: it is handed over as "./NAME".
TEST_F(DpySetupProgramTest, AProfileNamedLikeAnOptionIsConverted) {
  for (const char* name : {"--help", "--version", "--", "-x.ini", "-r"}) {
    for (const char* level : {"20.10", "20.26"}) {
      std::filesystem::remove(dir_.File(name));
      ProgramResult r = Run({"/D:merdrv32", std::string("/C:") + name}, level);
      EXPECT_EQ(0, r.exitStatus) << name << " " << level << ": " << r.err;
      EXPECT_EQ("", r.out) << name;
      EXPECT_EQ(0xFF, File(name)[0])
          << name << " " << level << ": not converted to the classic format";
    }
  }
}

// --help and --version alone: the answer on standard output, status 0, no file made.
TEST_F(DpySetupProgramTest, HelpAndVersionAlone) {
  ProgramResult r = Run({"--help"});
  EXPECT_EQ(0, r.exitStatus);
  EXPECT_EQ(0u, r.out.rfind("usage: dpysetup /D:DRIVER /C:PROFILE\n", 0)) << r.out;
  EXPECT_EQ("", r.err);
  r = Run({"--version"});
  EXPECT_EQ(0, r.exitStatus);
  EXPECT_EQ(0u, r.out.rfind("dpysetup (profkit) 0.2.0\nwrites through the host's profile "
                            "services",
                            0))
      << r.out;
  EXPECT_EQ(2, std::count(r.out.begin(), r.out.end(), '\n'));
  EXPECT_EQ("", r.err);
  EXPECT_EQ(std::vector<std::string>{}, Files());
}

// A converter that succeeds does not turn a failed open into success: nothing was written,
// and the line of the failed open stays the run's line.
TEST_F(DpySetupProgramTest, SucceedingConverterKeepsTheOpenFailure) {
  TempDir bin;
  std::string beside = bin.File("dpysetup");
  std::filesystem::copy_file(kProgram, beside);
  ::chmod(beside.c_str(), 0755);
  std::ofstream script(bin.File("prfdown"));
  script << "#!/bin/sh\nexit 0\n";
  script.close();
  ::chmod(bin.File("prfdown").c_str(), 0755);
  std::filesystem::create_directory(dir_.File("sub"));
  ASSERT_TRUE(WriteFileBytes(dir_.File("bad.ini"), Text("not a profile at all")));
  const struct {
    const char* path;
    const char* reason;
  } cases[] = {{"no/such/x.ini", "no such file"},
               {"sub", "it is a directory"},
               {"bad.ini", "not a well-formed profile"}};
  for (const auto& c : cases) {
    for (const char* level : {"20.10", "20.26"}) {
      ProgramResult r = Run({"/D:merdrv32", std::string("/C:") + c.path}, level, {}, beside);
      EXPECT_EQ(4, r.exitStatus) << c.path << " " << level;
      EXPECT_EQ(
          std::string("dpysetup: ") + c.path + ": cannot open the profile: " + c.reason + "\n",
          r.err)
          << level;
    }
  }
  EXPECT_EQ(Text("not a profile at all"), File("bad.ini"));
}

}  // namespace

}  // namespace profkit
