// prftool lint, run as a program in a temporary directory (scripts named relatively, so that
// the places read as a user sees them): a table of scripts -> diagnostics and exit status,
// and for every script of the table, that lint says what profgen itself says about it on a
// new profile, line for line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/temp_dir.h"

namespace profkit {

namespace {

const std::string kPrftool = std::string(PROFKIT_BIN_DIR) + "/prftool";
const std::string kProfgen = std::string(PROFKIT_BIN_DIR) + "/profgen";

// Ten empty fields: the end of the definitions.
const char kEndDefinitions[] = "\"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\"\n";

// Builds one definition line of ten quoted fields. The expected columns in the table depend on its
// exact spacing: with the kind "PROG_VX,SHE_VISIBLE" the title's first character is at column 34,
// and with "PROG_VX" the kind's closing quote is at column 14. A change to the fixed fields moves
// those places.
std::string Definition(const std::string& kind, const std::string& title,
                       const std::string& window) {
  return "\"G\", \"" + kind + "\", \"\", \"" + title + "\", \"\", \"E.EXE\", \"\", \"\", \"\", \"" +
         window + "\"\n";
}

std::string ManyKeywordWarnings() {
  std::string s = "STRINGTABLE\n" + std::string(kEndDefinitions);
  for (int i = 0; i < 22; ++i)
    s += "/*REPLACEMODE*/ \"A" + std::to_string(i) + "\", \"K\", \"V\"\n";
  return s;
}

// Splits at line feeds. A line feed at the end adds no empty line, while an empty line in the
// middle is kept: "a\n\nb\n" gives "a", "" and "b". Text without any characters gives no lines,
// which is what a script without diagnostics must print.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    // A last line without its line feed still counts; start then goes one past the size, which
    // ends the loop.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

struct LintCase {
  const char* name;
  // Chooses the script's name (s.txt or s.rc) and whether lint is called with --update.
  bool update;
  std::string script;  // "\x01" stands for a script that does not exist
  // Through the table, 0 goes with no output, 1 with warnings alone and 2 with an error, whether
  // or not warnings came before it.
  int status;
  std::vector<std::string> lines;  // the first lines of lint's output, SCRIPT for the name
  size_t count;                    // how many lines in all
};

const std::string kKeywordInComment =
    "warning: \"REPLACEMODE\" inside a comment switches the replace mode on all the same";

// The cases serve both tests below: the first checks lint against the lines written here, the
// second checks lint against profgen. A new case must therefore hold for both programs.
const std::vector<LintCase>& Cases() {
  // Places are line:column, counted from 1, and point into a field rather than at its opening
  // quote: the cut name at 3:2 starts behind the quote in column 1. The bad window is reported at
  // its closing quote: the field's text starts at column 65 and has 16 characters, so the quote is
  // at 81.
  static const std::vector<LintCase> cases = {
      {"clean",
       false,
       "STRINGTABLE\n" + Definition("PROG_VX,SHE_VISIBLE", "Ed", "0 0 0 0 XYF_NORMAL") +
           kEndDefinitions + "\"App\", \"Key\", \"Val\"\n",
       0,
       {},
       0},
      {"empty", false, "", 0, {}, 0},
      {"field cut",
       false,
       "STRINGTABLE\n" + std::string(kEndDefinitions) + "\"" + std::string(70, 'A') +
           "\", \"Key\", \"Val\"\n",
       1,
       {"SCRIPT:3:2: warning: application name of 70 characters cut to 59"},
       1},
      {"title the list refuses",
       false,
       "STRINGTABLE\n" + Definition("PROG_VX,SHE_VISIBLE", "A\\B", "0 0 0 0 XYF_NORMAL"),
       1,
       {"SCRIPT:2:34: warning: program \"A\\B\" not added to the group \"G\": the title holds a "
        "backslash, tab, line feed, carriage return, form feed or backspace"},
       1},
      {"warning then error",
       false,
       "STRINGTABLE // REPLACEMODE\n" +
           Definition("PROG_VX,SHE_VISIBLE", "Ed", "0 0 0 0 XYF_NORMAL") +
           Definition("PROG_VX", "Two", "0 0 0 0 XYF_NORMAL"),
       2,
       {"SCRIPT:1:16: " + kKeywordInComment,
        "SCRIPT:3:14: error: program kind \"PROG_VX\" lacks its visibility word (SHE_VISIBLE, "
        "SHE_INVISIBLE or SHE_RESERVED)"},
       2},
      // A repeated title is skipped before its fields are looked at: no error for it.
      {"repeated title with a bad window",
       false,
       "STRINGTABLE\n" + Definition("PROG_VX,SHE_VISIBLE", "Ed", "0 0 0 0 XYF_NORMAL") +
           Definition("PROG_VX,SHE_VISIBLE", "Ed", "0 0 XYF_NORMAL"),
       0,
       {},
       0},
      {"bad window",
       false,
       "STRINGTABLE\n" + Definition("PROG_VX,SHE_VISIBLE", "Ed", "0 0 0 XYF_NORMAL"),
       2,
       {"SCRIPT:2:81: error: window field \"0 0 0 XYF_NORMAL\" ends at item 4; it needs x, y, "
        "width, height and a state item (XYF_NORMAL, say, or a separator after the fourth "
        "number for none)"},
       1},
      {"no start keyword",
       false,
       "\"App\", \"Key\", \"Val\"\n",
       2,
       {"SCRIPT: error: no \"STRINGTABLE\" within the first 4000 bytes (reading starts at that "
        "keyword)"},
       1},
      {"missing", false, "\x01", 2, {"SCRIPT: error: RC script: no such file"}, 1},
      {"more warnings than are shown",
       false,
       ManyKeywordWarnings(),
       1,
       {"SCRIPT:3:3: " + kKeywordInComment, "SCRIPT:4:3: " + kKeywordInComment},
       21},
      {"update: keyword in a word",
       true,
       "STRINGTABLE\n \"Tools\", \"Utilities\"\n xREPLACEMODE \"\", \"\"\n \"Utilities\", "
       "\"Editor\", \"\"\n",
       1,
       {"SCRIPT:3:3: warning: \"REPLACEMODE\" inside a longer word switches the replace mode "
        "on all the same"},
       1},
      {"update: empty", true, "", 2, {"SCRIPT: error: update script: empty file"}, 1},
  };
  return cases;
}

std::string Placed(std::string line, const std::string& script) {
  // Replaces each SCRIPT in turn, searching from the start again. This ends only because the names
  // put in, s.rc and s.txt, do not contain that word themselves.
  for (size_t at; (at = line.find("SCRIPT")) != std::string::npos;) line.replace(at, 6, script);
  return line;
}

class Lint : public ::testing::Test {
 protected:
  TempDir dir;

  // Prepares the directory for one case and returns the script's relative name, which goes on the
  // command line and comes back in the diagnostics. For the "\x01" case it writes nothing but
  // still returns the name, so the program is pointed at a file that is not there.
  std::string Put(const LintCase& c) {
    const std::string name = c.update ? "s.txt" : "s.rc";
    // Both names are removed, because the case before may have used the other one and a leftover
    // would upset the count of directory entries.
    std::filesystem::remove(dir.File("s.rc"));
    std::filesystem::remove(dir.File("s.txt"));
    // The stream is a temporary, so the file is closed at the end of this statement, before a
    // program reads it. Binary mode keeps the bytes, and with them the columns, as the table has
    // them.
    if (c.script != "\x01") std::ofstream(dir.File(name), std::ios::binary) << c.script;
    return name;
  }
};

TEST_F(Lint, ScriptsGiveTheirDiagnosticsAndStatus) {
  for (const LintCase& c : Cases()) {
    const std::string name = Put(c);
    std::vector<std::string> args = {"lint", name};
    if (c.update) args.push_back("--update");
    const ProgramResult r = RunBuiltProgram(kPrftool, args, {}, dir.path);
    EXPECT_EQ(r.exitStatus, c.status) << c.name << "\n" << r.out << r.err;
    // Diagnostics about a script, errors included, go to standard output; standard error stays
    // empty.
    EXPECT_EQ(r.err, "") << c.name;
    const std::vector<std::string> lines = Lines(r.out);
    // The count is checked apart from the lines, since a case may list only its first ones. The
    // loop below also stops at the shorter of the two lists, so missing output fails here and is
    // not read past its end.
    EXPECT_EQ(lines.size(), c.count) << c.name << "\n" << r.out;
    for (size_t i = 0; i < c.lines.size() && i < lines.size(); ++i) {
      EXPECT_EQ(lines[i], Placed(c.lines[i], name)) << c.name;
    }
    // Nothing but the script is left in the directory: no profile, no scratch files.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path)) ++entries;
    EXPECT_EQ(entries, c.script == "\x01" ? 0u : 1u) << c.name;
  }
}

// lint's lines are profgen's own, without "profgen: ", with "error: " after the place of the
// failure, and without what profgen adds about the (new) profile it leaves behind.
TEST_F(Lint, SaysWhatProfgenSaysOnANewProfile) {
  for (const LintCase& c : Cases()) {
    const std::string name = Put(c);
    std::vector<std::string> lintArgs = {"lint", name};
    std::vector<std::string> profgenArgs = {"new.ini"};
    if (c.update) {
      // profgen takes the update script after an RC script, so it needs one here. An empty one
      // brings no diagnostics of its own, as the "empty" case shows, and what profgen says is then
      // about the update script alone.
      std::ofstream(dir.File("empty.rc")).close();
      lintArgs.push_back("--update");
      profgenArgs.push_back("empty.rc");
    }
    profgenArgs.push_back(name);
    const ProgramResult lint = RunBuiltProgram(kPrftool, lintArgs, {}, dir.path);
    const ProgramResult profgen =
        RunBuiltProgram(kProfgen, profgenArgs, {{"ZEL_VERSION", "20.10"}}, dir.path);
    // The next case must find no profile again, or profgen would work on an existing one. Removing
    // empty.rc does no harm when it was not made.
    std::filesystem::remove(dir.File("new.ini"));
    std::filesystem::remove(dir.File("empty.rc"));
    // profgen fails only for errors: a script with warnings alone has status 1 from lint but 0
    // from profgen.
    EXPECT_EQ(profgen.exitStatus != 0, c.status == 2) << c.name << "\n" << profgen.err;
    std::vector<std::string> want = Lines(profgen.err);
    const std::string note =
        "; the new profile new.ini stays behind with what was written before this point";
    for (std::string& line : want) {
      // An assertion, because the next line cuts off nine characters without looking at them.
      ASSERT_EQ(line.rfind("profgen: ", 0), 0u) << c.name << ": " << line;
      line.erase(0, 9);
      if (line.size() > note.size() && line.ends_with(note)) line.resize(line.size() - note.size());
    }
    std::vector<std::string> got = Lines(lint.out);
    for (std::string& line : got) {
      // Only the first "error: " goes, the one lint puts behind the place: "s.rc:3:14: error:
      // program kind" becomes "s.rc:3:14: program kind".
      if (const size_t at = line.find("error: "); at != std::string::npos) line.erase(at, 7);
    }
    // Only the last line can need this, as an error ends the run. For the missing script, "RC
    // script: no such file" becomes "s.rc: RC script: no such file", which is lint's line once its
    // "error: " is gone.
    if (c.status == 2 && !want.empty() && want.back().rfind(name + ":", 0) != 0) {
      want.back() = name + ": " + want.back();  // a failure without a place names the script
    }
    EXPECT_EQ(got, want) << c.name << "\nprofgen said:\n" << profgen.err;
  }
}

TEST_F(Lint, ANameProfgenTakesForItsSwitchIsRefused) {
  const ProgramResult r = RunBuiltProgram(kPrftool, {"lint", "-v.rc"}, {}, dir.path);
  // A refused command line is told on standard error with nothing on standard output, the reverse
  // of what a script's diagnostics do.
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "prftool: lint: \"-v.rc\" is profgen's switch, not a script name (write ./-v.rc)\n");
}

}  // namespace

}  // namespace profkit
