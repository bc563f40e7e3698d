// The built prflift run over client directories: the argument check, the rewrite of both
// stored copies, the key scan's limits, and the converter (the built prfdown beside prflift)
// run or not by host level; one table of the runs that stop at a copy not opened or not
// converted.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "prflift_copies.h"
#include "support/program_run.h"

namespace profkit {

namespace {

const std::string kPrflift = std::string(PROFKIT_BIN_DIR) + "/prflift";

ProgramResult RunPrflift(const std::vector<std::string>& args, const char* level) {
  return RunBuiltProgram(kPrflift, args, {{"ZEL_VERSION", std::string(level)}});
}

const std::vector<CopyEntry> kIniEntries = {
    {"Desktop", "Wallpaper", Text("C:\\ZEL\\BLUE.BMP")},
    {"Desktop", "Font", Text("Helv")},
    {"Paths", "Lib", Text("c:\\zel\\dll;E:\\x;C:\\y")},
};
const std::vector<CopyEntry> kSyIniEntries = {
    {"SYS", "Boot", Text("C:\\ZEL")},
    {"SYS", "Other", Text("E:\\ZEL")},
};

void ExpectIniRewritten(const ClientDir& c) {
  EXPECT_EQ(ReadValue(c.ini, "Desktop", "Wallpaper"), Text("D:\\ZEL\\BLUE.BMP"));
  EXPECT_EQ(ReadValue(c.ini, "Desktop", "Font"), Text("Helv"));
  EXPECT_EQ(ReadValue(c.ini, "Paths", "Lib"), Text("D:\\zel\\dll;E:\\x;D:\\y"));
}
void ExpectSyIniRewritten(const ClientDir& c) {
  EXPECT_EQ(ReadValue(c.syini, "SYS", "Boot"), Text("D:\\ZEL"));
  EXPECT_EQ(ReadValue(c.syini, "SYS", "Other"), Text("E:\\ZEL"));
}

TEST(PrfliftProgramTest, NotThreeArgumentsIsStatus1AndTouchesNothing) {
  ClientDir c;
  for (const auto& args :
       std::vector<std::vector<std::string>>{{}, {"C", "D"}, {"C", "D", c.client, "extra"}}) {
    ProgramResult r = RunPrflift(args, kNewerLevel);
    EXPECT_EQ(r.exitStatus, 1) << args.size();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "prflift: expected 3 arguments (PREVIOUS NEW CLIENTDIR), got " +
                         std::to_string(args.size()) + " (see: prflift --help)\n");
  }
  EXPECT_TRUE(c.Files().empty());
}

// PREVIOUS and NEW must be drive letters: a typo (an empty or unset variable, a digit, two
// letters) is status 1 with a line naming the argument, and no copy is opened.
TEST(PrfliftProgramTest, DriveLettersAreCheckedBeforeAnyCopyIsOpened) {
  struct Case {
    std::string previous, next;
    const char* err;  // "" for a run that goes on
  };
  const Case cases[] = {
      {"C", "", "NEW is empty"},
      {"", "D", "PREVIOUS is empty"},
      {"CC", "DD", "PREVIOUS \"CC\" is not a drive letter"},
      {"C", "DD", "NEW \"DD\" is not a drive letter"},
      {"1", "2", "PREVIOUS \"1\" is not a drive letter"},
      {"C", ":", "NEW \":\" is not a drive letter"},
      {"C:x", "D", "PREVIOUS \"C:x\" is not a drive letter"},
      {"@", "D", "PREVIOUS \"@\" is not a drive letter"},
      {"C", "\xC4", "NEW \"\xC4\" is not a drive letter"},
      {"C:", "D:\\", ""},
      {"c", "d", ""},
      {"Z", "A:", ""},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.previous + " " + t.next);
    ClientDir c;
    WriteCopy(c.ini, kIniEntries, kClassicLevel);
    WriteCopy(c.syini, kSyIniEntries, kClassicLevel);
    const std::string ini = ReadBytes(c.ini);
    const std::string syini = ReadBytes(c.syini);
    ProgramResult r = RunPrflift({t.previous, t.next, c.client}, kClassicLevel);
    EXPECT_EQ(r.out, "");
    if (*t.err != '\0') {
      EXPECT_EQ(r.exitStatus, 1);
      EXPECT_EQ(r.err, std::string("prflift: ") + t.err +
                           ": give one letter A-Z or a-z (C, C: or C:\\); no copy was touched\n");
      EXPECT_EQ(ReadBytes(c.ini), ini);
      EXPECT_EQ(ReadBytes(c.syini), syini);
    } else {
      EXPECT_EQ(r.exitStatus, 0) << r.err;
      EXPECT_EQ(r.err, "");
    }
  }
  // "C:" and "D:\" name the drives C and D: the run moves C:\ to D:\.
  ClientDir c;
  WriteCopy(c.ini, kIniEntries, kClassicLevel);
  WriteCopy(c.syini, kSyIniEntries, kClassicLevel);
  ASSERT_EQ(RunPrflift({"C:", "D:\\", c.client}, kClassicLevel).exitStatus, 0);
  ExpectIniRewritten(c);
  ExpectSyIniRewritten(c);
}

// A client directory whose name starts with "-" is still converted: prfdown, which takes
// such an argument for an option, is handed "./NAME".
TEST(PrfliftProgramTest, ClientPathStartingWithADashIsConverted) {
  ClientDir c;
  const std::string dashed = c.dir.File("-c1");
  std::filesystem::rename(c.client, dashed);
  WriteCopy(dashed + "/ZEL/ZELINI.20", kIniEntries, kNewerLevel);
  WriteCopy(dashed + "/ZEL/ZELSYINI.20", kSyIniEntries, kNewerLevel);
  const ProgramResult r =
      RunBuiltProgram(kPrflift, {"C", "D", "-c1"}, {{"ZEL_VERSION", std::string(kNewerLevel)}},
                      c.dir.path.string());
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(IsClassicFormat(ReadBytes(dashed + "/ZEL/ZELINI.20")));
  EXPECT_TRUE(IsClassicFormat(ReadBytes(dashed + "/ZEL/ZELSYINI.20")));
  EXPECT_EQ(ReadValue(dashed + "/ZEL/ZELSYINI.20", "SYS", "Boot"), Text("D:\\ZEL"));
}

TEST(PrfliftProgramTest, BelowLevel2010RewritesBothCopiesAndRunsNoConverter) {
  ClientDir c;
  WriteCopy(c.ini, kIniEntries, kClassicLevel);
  WriteCopy(c.syini, kSyIniEntries, kClassicLevel);
  ProgramResult r = RunPrflift({"C", "D", c.client}, kClassicLevel);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  ExpectIniRewritten(c);
  ExpectSyIniRewritten(c);
  // Written back by the host in the classic format; no converter left files behind.
  EXPECT_TRUE(IsClassicFormat(ReadBytes(c.ini)));
  EXPECT_TRUE(IsClassicFormat(ReadBytes(c.syini)));
  EXPECT_EQ(c.Files(), (std::vector<std::string>{"ZELINI.20", "ZELSYINI.20"}));
}

TEST(PrfliftProgramTest, BelowLevel2010NewerFormatCopiesStayAsTheyWere) {
  // Nothing to rewrite: the host writes nothing back, and the converter would be the only
  // thing that changes the files.
  for (const char* level : {"20.00", "20.09", "19.80"}) {
    ClientDir c;
    WriteCopy(c.ini, {{"A", "k", Text("E:\\x")}}, kNewerLevel);
    WriteCopy(c.syini, {{"S", "k", Text("no drive")}}, kNewerLevel);
    std::string ini = ReadBytes(c.ini);
    std::string syini = ReadBytes(c.syini);
    ProgramResult r = RunPrflift({"C", "D", c.client}, level);
    EXPECT_EQ(r.exitStatus, 0) << level << ": " << r.err;
    EXPECT_EQ(ReadBytes(c.ini), ini) << level;
    EXPECT_EQ(ReadBytes(c.syini), syini) << level;
  }
}

TEST(PrfliftProgramTest, LowerCaseArgumentNamesTheSameDrive) {
  ClientDir c;
  WriteCopy(c.ini, kIniEntries, kClassicLevel);
  WriteCopy(c.syini, kSyIniEntries, kClassicLevel);
  ProgramResult r = RunPrflift({"c", "D", c.client}, kClassicLevel);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  ExpectIniRewritten(c);
  ExpectSyIniRewritten(c);
}

TEST(PrfliftProgramTest, TrailByteOfADoubleByteCharacterIsNoDriveLetter) {
  // On code page 932, 0x81 0x43 is one character whose second byte has the code of 'C'.
  ClientDir c;
  WriteCopy(c.ini,
            {{"A", "k",
              Text("\x81"
                   "C:\\x;C:\\y")}},
            kClassicLevel);
  WriteCopy(c.syini, kSyIniEntries, kClassicLevel);
  ProgramResult r = RunBuiltProgram(kPrflift, {"C", "D", c.client},
                                    {{"ZEL_VERSION", kClassicLevel}, {"ZEL_CODEPAGE", "932"}});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(ReadValue(c.ini, "A", "k"), Text("\x81"
                                             "C:\\x;D:\\y"));
  ExpectSyIniRewritten(c);
}

TEST(PrfliftProgramTest, FromLevel2010ConvertsEachCopyOnceAfterTheScan) {
  // A copy converted twice would fail the second time (it is classic by then): status 0
  // with both copies classic means once each. The second copy has nothing to rewrite and is
  // converted all the same.
  for (const char* level : {"20.10", "20.80", "21.00"}) {
    ClientDir c;
    WriteCopy(c.ini, kIniEntries, kNewerLevel);
    WriteCopy(c.syini, {{"S", "k", Text("E:\\x")}}, kNewerLevel);
    ProgramResult r = RunPrflift({"C", "D", c.client}, level);
    EXPECT_EQ(r.exitStatus, 0) << level << ": " << r.err;
    EXPECT_EQ(r.err, "") << level;
    ExpectIniRewritten(c);
    EXPECT_EQ(ReadValue(c.syini, "S", "k"), Text("E:\\x"));
    EXPECT_TRUE(IsClassicFormat(ReadBytes(c.ini))) << level;
    EXPECT_TRUE(IsClassicFormat(ReadBytes(c.syini))) << level;
    EXPECT_EQ(c.Files(), (std::vector<std::string>{"ZELINI.20", "ZELSYINI.20"})) << level;
  }
}

// A second run over copies a first run left classic, with nothing left to rewrite: the host
// stores each copy in its own format at the close, so the converter finds what it converts.
TEST(PrfliftProgramTest, ClassicCopiesWithNothingToRewriteAreConvertedAgain) {
  ClientDir c;
  WriteCopy(c.ini, kIniEntries, kNewerLevel);
  WriteCopy(c.syini, kSyIniEntries, kNewerLevel);
  ASSERT_EQ(RunPrflift({"C", "D", c.client}, kNewerLevel).exitStatus, 0);
  ASSERT_TRUE(IsClassicFormat(ReadBytes(c.ini)));
  ProgramResult again = RunPrflift({"C", "D", c.client}, kNewerLevel);
  EXPECT_EQ(again.exitStatus, 0) << again.err;
  ExpectIniRewritten(c);
  ExpectSyIniRewritten(c);
  EXPECT_TRUE(IsClassicFormat(ReadBytes(c.ini)));
  EXPECT_TRUE(IsClassicFormat(ReadBytes(c.syini)));
  EXPECT_EQ(c.Files(), (std::vector<std::string>{"ZELINI.20", "ZELSYINI.20"}));
}

// The runs that stop with status 5 (a copy not opened) or 7 (no conversion): each case's
// copies before the run, the status, prflift's line, and what each copy is afterwards. A
// copy done before the stop keeps its changes; none after it is touched.
enum class Before { kMissing, kNotAProfile, kClassic, kNewer };
enum class After { kNotChecked, kAsItWas, kRewrittenClassic, kRewrittenNewer };

struct StopCase {
  const char* name;
  std::vector<const char*> levels;  // the host levels the case runs at
  Before ini;
  std::vector<CopyEntry> iniEntries = {};  // of a copy written in either format
  Before syini;
  std::vector<CopyEntry> syiniEntries = {};
  // A directory at the converter's temporary name, or nullptr: the converter refuses to touch
  // something other than a file there.
  const char* inTheWay = nullptr;
  bool noZelDirectory = false;  // the client directory has no ZEL directory at all
  bool noConverter = false;     // prflift alone in a directory, and no prfdown on PATH
  int status;
  // prflift's standard error, with {ini}, {syini} and {zel} for the client's paths; nullptr:
  // not checked.
  const char* err = nullptr;
  After iniAfter = After::kNotChecked;
  After syiniAfter = After::kNotChecked;
  std::vector<std::string> files = {};  // the ZEL directory afterwards; empty: not checked
};

const std::vector<CopyEntry> kNothingToRewrite = {{"A", "k", Text("E:\\x")}};

const StopCase kStopCases[] = {
    {.name = "FailingConverterStopsFurtherCopies",
     .levels = {kNewerLevel},
     .ini = Before::kNewer,
     .iniEntries = kNothingToRewrite,
     .syini = Before::kNewer,
     .syiniEntries = kSyIniEntries,
     .inTheWay = "ZELINI.!!!",
     .status = 7,
     .iniAfter = After::kAsItWas,
     .syiniAfter = After::kAsItWas},
    {.name = "FailingConverterOnTheSecondCopyKeepsTheFirstDone",
     .levels = {kNewerLevel},
     .ini = Before::kNewer,
     .iniEntries = kIniEntries,
     .syini = Before::kNewer,
     .syiniEntries = {{"S", "k", Text("E:\\x")}},
     .inTheWay = "ZELSYINI.!!!",
     .status = 7,
     // prfdown's own line, then prflift's: the status, and that the first copy is done.
     .err = "prfdown: {syini}: cannot create the temporary file {zel}/ZELSYINI.!!!: file exists\n"
            "prflift: {syini}: prfdown ended with status 80 (its own line says why); {ini} keeps "
            "its changes\n",
     .iniAfter = After::kRewrittenClassic,
     .syiniAfter = After::kAsItWas},
    {.name = "NoConverterFoundLeavesTheFirstCopyInTheHostsFormat",
     .levels = {kNewerLevel},
     .ini = Before::kNewer,
     .iniEntries = kIniEntries,
     .syini = Before::kNewer,
     .syiniEntries = kSyIniEntries,
     .noConverter = true,
     .status = 7,
     .err = "prflift: {ini}: cannot run prfdown (none beside prflift, none on PATH); the copy "
            "stays in the format the host wrote\n",
     .iniAfter = After::kRewrittenNewer,
     .syiniAfter = After::kAsItWas},
    // No converter runs over a copy that was not opened (it would leave a temporary file).
    {.name = "FirstCopyNotOpenedLeavesTheSecondUntouched",
     .levels = {kClassicLevel, kNewerLevel},
     .ini = Before::kNotAProfile,
     .syini = Before::kNewer,
     .syiniEntries = kSyIniEntries,
     .status = 5,
     .err = "prflift: {ini}: cannot open the profile copy: not a well-formed profile; no copy was "
            "changed\n",
     .iniAfter = After::kAsItWas,
     .syiniAfter = After::kAsItWas,
     .files = {"ZELINI.20", "ZELSYINI.20"}},
    // Both copies are opened before either is changed: a second copy that cannot be opened
    // leaves the first byte for byte as it was (a classic copy is not even written back in
    // the newer format), and no converter runs.
    {.name = "SecondCopyNotOpenedLeavesTheFirstUntouched",
     .levels = {kClassicLevel, kNewerLevel},
     .ini = Before::kClassic,
     .iniEntries = kIniEntries,
     .syini = Before::kNotAProfile,
     .status = 5,
     .err = "prflift: {syini}: cannot open the profile copy: not a well-formed profile; no copy "
            "was changed\n",
     .iniAfter = After::kAsItWas,
     .syiniAfter = After::kAsItWas,
     .files = {"ZELINI.20", "ZELSYINI.20"}},
    {.name = "MissingSecondCopyLeavesTheFirstUntouched",
     .levels = {kClassicLevel, kNewerLevel},
     .ini = Before::kNewer,
     .iniEntries = kIniEntries,
     .syini = Before::kMissing,
     .status = 5,
     .err = "prflift: {syini}: cannot open the profile copy: no such file; no copy was changed\n",
     .iniAfter = After::kAsItWas,
     .files = {"ZELINI.20"}},
    {.name = "MissingFirstCopyCreatesNothing",
     .levels = {kClassicLevel, kNewerLevel},
     .ini = Before::kMissing,
     .syini = Before::kNewer,
     .syiniEntries = kSyIniEntries,
     .status = 5,
     .err = "prflift: {ini}: cannot open the profile copy: no such file; no copy was changed\n",
     .syiniAfter = After::kAsItWas,
     .files = {"ZELSYINI.20"}},
    {.name = "MissingZelDirectoryIsNotCreated",
     .levels = {kNewerLevel},
     .ini = Before::kMissing,
     .syini = Before::kMissing,
     .noZelDirectory = true,
     .status = 5},
};

std::string WithPaths(std::string text, const ClientDir& c) {
  for (const auto& [name, path] : {std::pair<std::string, std::string>{"{ini}", c.ini},
                                   {"{syini}", c.syini},
                                   {"{zel}", c.zel}}) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
      text.replace(at, name.size(), path);
      at += path.size();
    }
  }
  return text;
}

void PrepareCopy(const std::string& path, Before before, const std::vector<CopyEntry>& entries) {
  switch (before) {
    case Before::kMissing:
      break;
    case Before::kNotAProfile:
      WriteBytes(path, "not a profile");
      break;
    case Before::kClassic:
      WriteCopy(path, entries, kClassicLevel);
      break;
    case Before::kNewer:
      WriteCopy(path, entries, kNewerLevel);
      break;
  }
}

TEST(PrfliftProgramTest, StatusFiveAndSevenStopAtTheCopyThatFailed) {
  for (const StopCase& t : kStopCases) {
    for (const char* level : t.levels) {
      SCOPED_TRACE(std::string(t.name) + " at " + level);
      ClientDir c;
      PrepareCopy(c.ini, t.ini, t.iniEntries);
      PrepareCopy(c.syini, t.syini, t.syiniEntries);
      if (t.inTheWay != nullptr) std::filesystem::create_directory(c.zel + "/" + t.inTheWay);
      if (t.noZelDirectory) std::filesystem::remove_all(c.zel);
      const std::string ini = ReadBytes(c.ini);
      const std::string syini = ReadBytes(c.syini);
      TempDir bin;
      std::string prflift = kPrflift;
      std::map<std::string, std::optional<std::string>> env = {{"ZEL_VERSION", level}};
      if (t.noConverter) {
        prflift = bin.File("prflift");
        std::filesystem::copy_file(kPrflift, prflift);
        std::filesystem::permissions(prflift, std::filesystem::perms::owner_all);
        env["PATH"] = "/nonexistent";
      }
      const ProgramResult r = RunBuiltProgram(prflift, {"C", "D", c.client}, env);
      EXPECT_EQ(r.exitStatus, t.status) << r.err;
      EXPECT_EQ(r.out, "");
      if (t.err != nullptr) {
        EXPECT_EQ(r.err, WithPaths(t.err, c));
      }
      if (t.noZelDirectory) {
        EXPECT_FALSE(std::filesystem::exists(c.zel));
      }
      if (t.iniAfter == After::kAsItWas) {
        EXPECT_EQ(ReadBytes(c.ini), ini);
      }
      if (t.iniAfter == After::kRewrittenClassic || t.iniAfter == After::kRewrittenNewer) {
        ExpectIniRewritten(c);
        EXPECT_EQ(IsClassicFormat(ReadBytes(c.ini)), t.iniAfter == After::kRewrittenClassic);
      }
      if (t.syiniAfter == After::kAsItWas) {
        EXPECT_EQ(ReadBytes(c.syini), syini);
      }
      if (!t.files.empty()) {
        EXPECT_EQ(c.Files(), t.files);
      }
    }
  }
}

TEST(PrfliftProgramTest, LongClientPathIsUsedWhole) {
  // Over 99 characters, and past the converter's own name buffers: nothing is cut, both
  // copies are found, rewritten and converted under their full names.
  TempDir dir;
  std::string client = dir.File(std::string(120, 'c') + "/" + std::string(120, 'd'));
  ASSERT_GT(client.size(), 250u);
  std::filesystem::create_directories(client + "/ZEL");
  std::string ini = client + "/ZEL/ZELINI.20";
  std::string syini = client + "/ZEL/ZELSYINI.20";
  WriteCopy(ini, kIniEntries, kNewerLevel);
  WriteCopy(syini, kSyIniEntries, kNewerLevel);
  ProgramResult r = RunPrflift({"C", "D", client}, kNewerLevel);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(ReadValue(ini, "Desktop", "Wallpaper"), Text("D:\\ZEL\\BLUE.BMP"));
  EXPECT_EQ(ReadValue(syini, "SYS", "Boot"), Text("D:\\ZEL"));
  EXPECT_TRUE(IsClassicFormat(ReadBytes(ini)));
  EXPECT_TRUE(IsClassicFormat(ReadBytes(syini)));
}

TEST(PrfliftProgramTest, SizeZeroValueDoesNotEndItsApplicationsScan) {
  ClientDir c;
  WriteCopy(c.ini,
            {{"A", "k1", Text("C:\\1")},
             {"A", "k2", ""},
             {"A", "k3", Text("C:\\3")},
             {"B", "k", Text("C:\\b")}},
            kClassicLevel);
  WriteCopy(c.syini, kSyIniEntries, kClassicLevel);
  ProgramResult r = RunPrflift({"C", "D", c.client}, kClassicLevel);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(ReadValue(c.ini, "A", "k1"), Text("D:\\1"));
  EXPECT_EQ(ReadValue(c.ini, "A", "k2"), "");
  EXPECT_EQ(ReadValue(c.ini, "A", "k3"), Text("D:\\3"));
  EXPECT_EQ(ReadValue(c.ini, "B", "k"), Text("D:\\b"));
  ExpectSyIniRewritten(c);
}

TEST(PrfliftProgramTest, ValuesOfAnyLengthAreRewrittenWhole) {
  std::string full(6160, 'x');
  full.replace(0, 3, "C:\\");
  full.replace(6157, 3, "C:\\");
  std::string longer(6161, 'y');
  longer.replace(0, 3, "C:\\");
  longer.replace(6158, 3, "C:\\");
  std::string largest(65535, 'z');
  largest.replace(30000, 3, "c:\\");
  largest.replace(65532, 3, "C:\\");
  ClientDir c;
  WriteCopy(c.ini,
            {{"A", "full", full},
             {"A", "longer", longer},
             {"A", "largest", largest},
             {"A", "after", Text("C:\\a")}},
            kClassicLevel);
  WriteCopy(c.syini, kSyIniEntries, kClassicLevel);
  ProgramResult r = RunPrflift({"C", "D", c.client}, kClassicLevel);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  std::string fullDone = full;
  fullDone[0] = fullDone[6157] = 'D';
  EXPECT_EQ(ReadValue(c.ini, "A", "full"), fullDone);
  std::string longerDone = longer;
  longerDone[0] = longerDone[6158] = 'D';
  EXPECT_EQ(ReadValue(c.ini, "A", "longer"), longerDone);
  std::string largestDone = largest;
  largestDone[30000] = largestDone[65532] = 'D';
  EXPECT_EQ(ReadValue(c.ini, "A", "largest"), largestDone);
  EXPECT_EQ(ReadValue(c.ini, "A", "after"), Text("D:\\a"));
}

TEST(PrfliftProgramTest, WholeNameListsAreWalked) {
  // Names of 99 bytes take 100 with their NUL; 150 of them make lists of 15,000 bytes and
  // more, far past the 6144 bytes of the first list buffer.
  auto Name = [](char first, int i) {
    std::string n(99, first);
    n.replace(1, 3, std::to_string(100 + i));
    return n;
  };
  std::vector<CopyEntry> entries;
  for (int i = 0; i < 150; ++i) entries.push_back({"K", Name('k', i), Text("C:\\k")});
  for (int i = 0; i < 150; ++i) entries.push_back({Name('a', i), "key", Text("C:\\a")});
  ClientDir c;
  WriteCopy(c.ini, entries, kClassicLevel);
  WriteCopy(c.syini, kSyIniEntries, kClassicLevel);
  ProgramResult r = RunPrflift({"C", "D", c.client}, kClassicLevel);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  for (int i = 0; i < 150; ++i) {
    EXPECT_EQ(ReadValue(c.ini, "K", Name('k', i)), Text("D:\\k")) << i;
    EXPECT_EQ(ReadValue(c.ini, Name('a', i), "key"), Text("D:\\a")) << i;
  }
  ExpectSyIniRewritten(c);
}

// --help and --version alone: the answer on standard output, status 0, no window, no copy.
TEST(PrfliftProgramTest, HelpAndVersionAlone) {
  ProgramResult r = RunPrflift({"--help"}, kNewerLevel);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.out.rfind("usage: prflift PREVIOUS NEW CLIENTDIR\n", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
  r = RunPrflift({"--version"}, kNewerLevel);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.out.rfind("prflift (profkit) 0.2.0\n", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
}

// The last name of a list whose NUL is byte 6143, 6144 or 6145 of the list (counted from 1):
// with 48 names of 127 bytes, a first name of 1, 2 or 3 bytes. Each is moved, in a key list
// and in the application list alike.
TEST(PrfliftProgramTest, NamesEndingAroundByte6144AreMoved) {
  struct Case {
    size_t lastNul;  // position of the last name's NUL, from 1
  };
  for (const Case& t : {Case{6143}, Case{6144}, Case{6145}}) {
    const size_t firstLength = t.lastNul - 47 * 128 - 1;  // the other 47 names take 128 each
    auto Name = [&](char first, int i) {
      std::string n(i == 0 ? firstLength : 127, first);
      if (i != 0) n.replace(1, 2, std::to_string(10 + i));
      return n;
    };
    std::vector<CopyEntry> entries;
    for (int i = 0; i < 48; ++i) entries.push_back({"A", Name('k', i), Text("C:\\x")});
    ClientDir keys;
    WriteCopy(keys.ini, entries, kClassicLevel);
    WriteCopy(keys.syini, kSyIniEntries, kClassicLevel);
    ProgramResult r = RunPrflift({"C", "D", keys.client}, kClassicLevel);
    EXPECT_EQ(r.exitStatus, 0) << t.lastNul << r.err;
    for (int i = 0; i < 48; ++i) {
      EXPECT_EQ(ReadValue(keys.ini, "A", Name('k', i)), Text("D:\\x")) << t.lastNul << " " << i;
    }

    entries.clear();
    for (int i = 0; i < 48; ++i) entries.push_back({Name('a', i), "k", Text("C:\\x")});
    ClientDir apps;
    WriteCopy(apps.ini, entries, kClassicLevel);
    WriteCopy(apps.syini, kSyIniEntries, kClassicLevel);
    r = RunPrflift({"C", "D", apps.client}, kClassicLevel);
    EXPECT_EQ(r.exitStatus, 0) << t.lastNul << r.err;
    for (int i = 0; i < 48; ++i) {
      EXPECT_EQ(ReadValue(apps.ini, Name('a', i), "k"), Text("D:\\x")) << t.lastNul << " " << i;
    }
  }
}

}  // namespace

}  // namespace profkit
