// export --rc: the script's exact form for a small profile and what it leaves out, in
// process; then random profiles exported and run through the built profgen into a new
// file, which must hold every exported key with the same value.
#include "prftool/rc_export.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/temp_dir.h"
#include "dump_json.h"
#include "random_batch.h"
#include "run_tool.h"

namespace profkit {

namespace {

using namespace std::string_literals;

// The text values end in an explicit NUL, which the s suffix keeps in the std::string; the export
// drops that NUL and doubles each quote inside a text, so "hi" with its quotes becomes """hi""" in
// the script.
TEST(ExportRc, ScriptOfTextValuesWithDoubledQuotes) {
  const ProfileContents contents = {
      {"Desktop", {{"Wallpaper", "C:\\ZEL\\BLUE.BMP\0"s}, {"Say", "\"hi\"\0"s}}},
      {"VX_ProgramList001", {{"ProgramEntry", "\x01\x02"}}},
      {"Lines", {{"k", "a\r\nb\0"s}, {"Empty", "\0"s}}},
  };
  const RcExport rc = ExportRc(contents);
  // A line of ten empty strings ends the part for programs, whose entries have ten fields, and a
  // line of three ends the part for keys, whose entries have three. With no group asked for, the
  // first part is empty. The CR LF inside the Lines value goes out raw, and a text of nothing but
  // its NUL becomes "".
  EXPECT_EQ(rc.script,
            "STRINGTABLE\nREPLACEMODE\n\"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\"\n"
            "\"Desktop\", \"Wallpaper\", \"C:\\ZEL\\BLUE.BMP\"\n"
            "\"Desktop\", \"Say\", \"\"\"hi\"\"\"\n"
            "\"Lines\", \"k\", \"a\r\nb\"\n"
            "\"Lines\", \"Empty\", \"\"\n"
            "\"\", \"\", \"\"\n");
  // The VX_ProgramList001 key is absent from the script, yet it is not reported: program list
  // applications are skipped silently, even when their value is not text.
  EXPECT_TRUE(rc.leftOut.empty());
}

// Each key breaks one rule, with "just fits" as the counterexample that must pass. The lengths sit
// at the limits: 1023 bytes of text before the NUL is one too many, 1022 is kept, and an
// application name of 60 bytes is one over 59.
TEST(ExportRc, LeavesOutWhatAScriptCannotCarry) {
  const ProfileContents contents = {
      {"A",
       {{"data", "\x01\x02"},
        {"no NUL", "text"},
        {"inner NUL", "a\0b\0"s},
        {"long", std::string(1023, 'v') + '\0'},
        {"just fits", std::string(1022, 'v') + '\0'},
        {"data", "again\0"s}}},
      {std::string(60, 'a'), {{"k", "v\0"s}}},
  };
  const RcExport rc = ExportRc(contents);
  // The order is part of the check. The second "data" key is named first although it stands last
  // in its application; its value would be valid text, so the repeated name alone keeps it out.
  const std::vector<std::string> expected = {
      "application \"A\" key \"data\": repeats an earlier key's name",
      "application \"A\" key \"data\": the value is not text with one final NUL",
      "application \"A\" key \"no NUL\": the value is not text with one final NUL",
      "application \"A\" key \"inner NUL\": the value is not text with one final NUL",
      "application \"A\" key \"long\": the text is 1023 bytes; a script keeps 1022",
      "application \"" + std::string(60, 'a') +
          "\" key \"k\": the application name is 60 bytes; a script keeps 59",
  };
  EXPECT_EQ(rc.leftOut, expected);
  // The closing quote and newline in the searched string prove that all 1022 bytes were written
  // and nothing was cut off or added.
  EXPECT_NE(rc.script.find("\"A\", \"just fits\", \"" + std::string(1022, 'v') + "\"\n"),
            std::string::npos);
}

TEST(ExportRc, ProgramListApplications) {
  for (const char* name : {"VX_ProgramList000", "VX_ProgramList123", "VX_INIFILEPROGAMLISTDATA",
                           "VX_Autostart", "VX_Autoopen"}) {
    EXPECT_TRUE(IsProgramListApp(name)) << name;
  }
  // The near misses pin the match down: exactly three characters after VX_ProgramList, all of them
  // digits, and upper and lower case told apart. The VX_ prefix alone is not enough.
  for (const char* name : {"VX_ProgramList", "VX_ProgramList12", "VX_ProgramList1234",
                           "VX_ProgramListabc", "vx_programlist001", "VX_INFO"}) {
    EXPECT_FALSE(IsProgramListApp(name)) << name;
  }
}

// The profile's values by (application, key), first occurrences only.
std::map<std::pair<std::string, std::string>, std::string> Values(const ProfileContents& c) {
  std::map<std::pair<std::string, std::string>, std::string> values;
  for (const ProfileApp& app : c) {
    // emplace leaves an existing entry alone, so a later key with the same application and name
    // cannot replace the first one's value.
    for (const ProfileKey& key : app.keys) values.emplace(std::pair{app.name, key.name}, key.value);
  }
  return values;
}

TEST(ExportRc, ProfgenOverTheScriptStoresTheSameValues) {
  // The seed fixes the whole run, so the number printed with a failure is enough to repeat it.
  for (unsigned seed = 1; seed <= 8; ++seed) {
    TempDir dir;
    const std::string file = dir.File("a.ini"), script = dir.File("a.rc");
    Generator g(seed);
    Model model;
    for (int round = 0; round < 3; ++round) {
      // Status 1 is accepted because a batch may hold deletes that find nothing. The model is
      // there for MakeBatch, which needs it; this test compares the two files with each other
      // instead. Each round has 10 to 29 operations.
      ASSERT_LE(RunTool({"apply", file}, MakeBatch(g, model, 10 + g.rng() % 20).text).status, 1);
    }
    const ToolRun rc = RunTool({"export", file, "--rc"});
    ASSERT_LE(rc.status, 1) << rc.err;
    // The keys named as left out, from the lines "...: application "A" key "K": ...".
    size_t leftOut = 0;
    // One newline is counted per key left out, so this relies on standard error holding one line
    // for each such key and no others; an extra line would upset the sum checked below.
    for (size_t at = rc.err.find('\n'); at != std::string::npos; at = rc.err.find('\n', at + 1)) {
      ++leftOut;
    }
    EXPECT_EQ(rc.status == 1, leftOut > 0) << rc.err;
    WriteFile(script, rc.out);
    const std::string target = dir.File("new.ini");
    const ProgramResult run =
        RunBuiltProgram(std::string(PROFKIT_BIN_DIR) + "/profgen", {target, script}, {});
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    const ToolRun dumpA = RunTool({"dump", file, "--json"});
    const ToolRun dumpB = RunTool({"dump", target, "--json"});
    ASSERT_EQ(dumpA.status, 0);
    ASSERT_EQ(dumpB.status, 0);
    const auto before = Values(FromJson(dumpA.out));
    const auto after = Values(FromJson(dumpB.out));
    // Every key profgen wrote has FILE's value (VX_INFO's stamp is profgen's own), and every
    // key of FILE is either written or named on standard error.
    size_t written = 0;
    for (const auto& [name, value] : after) {
      if (name.first == "VX_INFO") continue;
      ++written;
      const auto original = before.find(name);
      // This has to be an assertion that ends the test, because the next line dereferences the
      // iterator.
      ASSERT_NE(original, before.end()) << name.first << " " << name.second;
      EXPECT_EQ(value, original->second) << name.first << " " << name.second;
    }
    // The sum catches a key dropped without a word: with 9 keys in the source and 2 lines on
    // standard error, exactly 7 must have been written.
    EXPECT_EQ(written + leftOut, before.size()) << "seed " << seed << "\n" << rc.err;
    // Without this, a run that left out every key would pass, as the loop above would have
    // compared nothing.
    EXPECT_GT(written, 0u) << "seed " << seed;
  }
}

// The order of arguments matters: first the profile to write, then the script to read.
ProgramResult Profgen(const std::vector<std::string>& args) {
  return RunBuiltProgram(std::string(PROFKIT_BIN_DIR) + "/profgen", args, {});
}

// A group of programs of every kind and window state, and a second group.
constexpr char kGroupScript[] =
    "STRINGTABLE\n"
    "\"Tools\", \"PROG_VX,SHE_VISIBLE\", \"\", \"Editor\", \"/n\", \"C:\\ZEL\\EDIT.EXE\", "
    "\"C:\\WORK\", \"\", \"EDIT.ICO\", \"10 10 400 300 XYF_NORMAL\"\n"
    "\"Tools\", \"PROG_WINDOWABLEVIO SHE_INVISIBLE\", \"\", \"Say \"\"hi\"\"\", \"\", \"CMD.EXE\", "
    "\"\", \"\", \"\", \"-5 0 0 7 XYF_MINIMIZED\"\n"
    "\"Tools\", \"PROG_DEFAULT SHE_RESERVED\", \"\", \"Keep\", \"\", \"K.EXE\", \"\", \"\", \"\", "
    "\"0 0 0 0 XYF_NOAUTOCLOSE\"\n"
    "\"Tools\", \"PROG_WINDOWEDVDM SHE_VISIBLE\", \"\", \"Hidden\", \"\", \"H.COM\", \"\", \"\", "
    "\"\", \"1 2 3 4 XYF_INVISIBLE\"\n"
    "\"Tools\", \"PROG_VDM SHE_VISIBLE\", \"\", \"Big\", \"\", \"B.COM\", \"\", \"\", \"\", "
    "\"0 0 0 0 XYF_MAXIMIZED\"\n"
    "\"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\"\n"
    "\"Desktop\", \"Wallpaper\", \"C:\\ZEL\\BLUE.BMP\"\n"
    "\"\", \"\", \"\"\n";

// The round trip goes from script to profile, to exported script, to second profile. The
// comparison covers the whole file, so the Desktop key outside the group must survive too, along
// with the order and layout of the records.
TEST(ExportRcGroup, ProfgenOverTheScriptRebuildsTheGroupByteForByte) {
  TempDir dir;
  const std::string original = dir.File("a.ini"), script = dir.File("a.rc");
  WriteFile(script, kGroupScript);
  ASSERT_EQ(Profgen({original, script}).exitStatus, 0);
  const ToolRun rc = RunTool({"export", original, "--rc", "--group", "Tools"});
  ASSERT_EQ(rc.status, 0) << rc.err;
  EXPECT_EQ(rc.err, "");
  const std::string exported = dir.File("b.rc"), rebuilt = dir.File("b.ini");
  WriteFile(exported, rc.out);
  const ProgramResult run = Profgen({rebuilt, exported});
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  const ToolRun diff = RunTool({"diff", "--bytes", original, rebuilt});
  EXPECT_EQ(diff.status, 0) << diff.out << "\n" << rc.out;
  EXPECT_EQ(diff.out, "bytes: identical\n");
}

TEST(ExportRcGroup, NamesTheProgramsItLeavesOutAndRefusesAMissingGroup) {
  TempDir dir;
  const std::string file = dir.File("a.ini"), script = dir.File("a.rc");
  WriteFile(script, kGroupScript);
  ASSERT_EQ(Profgen({file, script}).exitStatus, 0);
  // Program 2's category becomes 10, a program category without a keyword.
  const ToolRun get = RunTool({"get", file, "VX_ProgramList001", "PibEntry002", "--hex"});
  ASSERT_EQ(get.status, 0) << get.err;
  // Drops the newline that ends get's output, leaving bare hex digits that can be edited and
  // handed back to set.
  std::string hex = get.out.substr(0, get.out.size() - 1);
  // Two digits stand for one byte, so position 28 is the byte at offset 14; 0a is 10, the number
  // the message below names.
  hex.replace(28, 2, "0a");
  ASSERT_EQ(RunTool({"set", file, "VX_ProgramList001", "PibEntry002", "--hex", hex}).status, 0);
  const ToolRun rc = RunTool({"export", file, "--rc", "--group", "Tools"});
  // Status 1 means a partial export: the script is still written, and the program Big, which comes
  // after the one left out, is in it.
  EXPECT_EQ(rc.status, 1);
  // The message escapes the quotes in the title with backslashes, whereas a script doubles them.
  EXPECT_EQ(rc.err, "prftool: " + file +
                        ": group \"Tools\" program \"Say \\\"hi\\\"\": category 10 has no keyword; "
                        "left out\n");
  EXPECT_EQ(rc.out.find("Say"), std::string::npos);
  EXPECT_NE(rc.out.find("\"Tools\", \"PROG_VDM SHE_VISIBLE\", \"\", \"Big\""), std::string::npos);

  // Unlike a program left out, these requests are refused outright: status 2, one line of reason
  // and no output at all. The first case also shows that group titles are matched by case, since
  // the profile holds "Tools" and not "tools".
  const struct {
    std::vector<std::string> args;
    std::string err;
  } troubles[] = {
      {{"export", file, "--rc", "--group", "tools"},
       "prftool: " + file + ": no program group \"tools\"\n"},
      {{"export", file, "--ops", "--group", "Tools"},
       "prftool: export: --group goes with --rc (see: prftool help export)\n"},
      {{"export", file, "--rc", "--group"},
       "prftool: export: --group needs a TITLE (see: prftool help export)\n"},
  };
  for (const auto& t : troubles) {
    const ToolRun run = RunTool(t.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, t.err);
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace

}  // namespace profkit
