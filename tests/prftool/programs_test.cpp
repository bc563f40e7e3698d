// prftool programs: the program list decoded from values written out here byte by byte (a
// root list, a group list, one current and one older description record, one record that
// does not decode), shown as text and as JSON; and a root list of a bad length.
#include <gtest/gtest.h>

#include <string>

#include "json_parse.h"
#include "prftool/views/diff_format.h"
#include "prftool/views/program_diff.h"
#include "prftool/views/program_list_view.h"

namespace profkit {

namespace {

using namespace std::string_literals;

std::string U16(int v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

// A stored 67-byte ListEntry.
std::string Entry(int entry, int group, int category, int visibility, const std::string& title) {
  std::string e =
      U16(entry) + U16(group) + static_cast<char>(category) + static_cast<char>(visibility) + title;
  e.resize(67, '\0');
  return e;
}

// A DiskPrgRecord: header, spans (offset, length with NUL), strings in the stored order
// title, textA, textD, textB, textC.
std::string DiskPrg() {
  std::string r = "\xFF\xFF"s + U16(1) + U16(0) + "DISKPRG\0"s + "\x03\x00"s;
  r += U16(0x0008) + U16(300) + U16(400) + U16(10) + U16(-5) + std::string(8, '\0');
  r += U16(58) + U16(7);  // title "Editor"
  r += U16(71) + U16(3);  // textD "/n"
  r += U16(65) + U16(6);  // textA "E.EXE"
  r += U16(74) + U16(6);  // textB "E.ICO"
  r += U16(80) + U16(4);  // textC "C:\"
  r += U16(0) + U16(0);   // no textList
  r += "Editor\0E.EXE\0/n\0E.ICO\0C:\\\0"s;
  return r;
}

std::string Field(const std::string& text, size_t size) {
  std::string f = text;
  f.resize(size, '\0');
  return f;
}

// A Pib190Record with a textB of 4 bytes.
std::string Pib190() {
  std::string r =
      "\x04\x01"s + Field("Old", 61) + Field("-x", 129) + Field("G.COM", 129) + Field("C:\\G", 129);
  r += U16(1) + U16(2) + U16(3) + U16(4) + U16(0x0400) + std::string(6, '\0');
  r += U16(0) + std::string(4, '\0') + U16(4) + std::string(4, '\0');
  r += "G.I\0"s;
  return r;
}

ProfileContents Fixture() {
  return {
      {"VX_ProgramList000", {{"ProgramEntry", Entry(0, 1, 5, 2, "Tools")}}},
      {"VX_ProgramList001",
       {{"ProgramEntry",
         Entry(1, 1, 3, 0, "Editor") + Entry(2, 1, 4, 1, "Old") + Entry(3, 1, 0, 0, "Broken")},
        {"PibEntry001", DiskPrg()},
        {"PibEntry002", Pib190()},
        {"PibEntry003", "\xFF\xFF\x01"s}}},
      {"VX_INIFILEPROGAMLISTDATA", {{"PIBCONVERSION190TO300", "yes\0"s}}},
      {"VX_Autostart", {{"Tools\\Editor", "1\0"s}}},
      {"VX_Autoopen", {{"Tools", "1\0"s}}},
  };
}

TEST(Programs, GroupsProgramsAndWhatDoesNotDecode) {
  const ProgramListView view = ReadProgramListView(Fixture());
  EXPECT_EQ(FormatProgramsText(view),
            "group 1 \"Tools\": PROG_GROUP, visible, protected\n"
            "  program 1 \"Editor\": PROG_VX, visible\n"
            "    program \"E.EXE\"\n"
            "    parameters \"/n\"\n"
            "    working directory \"C:\\\\\"\n"
            "    icon \"E.ICO\"\n"
            "    window x -5 y 10 width 400 height 300, state XYF_NORMAL\n"
            "  program 2 \"Old\": PROG_VDM, invisible (older record form)\n"
            "    program \"G.COM\"\n"
            "    parameters \"-x\"\n"
            "    working directory \"C:\\\\G\"\n"
            "    icon \"G.I\"\n"
            "    window x 1 y 2 width 3 height 4, state XYF_MINIMIZED\n"
            "  program 3 \"Broken\": no description that decodes\n"
            "converted: \"yes\"\n"
            "autostart \"Tools\\\\Editor\"\n"
            "auto-open \"Tools\"\n"
            "does not decode: \"VX_ProgramList001\" \"PibEntry003\": a description record "
            "(DISKPRG) whose header or strings do not decode\n");

  JsonValue doc;
  std::string error;
  ASSERT_TRUE(ParseJson(FormatProgramsJson(view), &doc, &error)) << error;
  const JsonValue& groups = doc.at("groups");
  ASSERT_TRUE(groups.is_array() && groups.size() == 1) << groups;
  const JsonValue& group = groups[0];
  EXPECT_EQ(group.at("protected"), true);
  const JsonValue& programs = group.at("programs");
  ASSERT_TRUE(programs.is_array() && programs.size() == 3) << programs;
  const JsonValue& editor = programs[0];
  EXPECT_EQ(editor.at("program"), "E.EXE");
  const JsonValue& x = editor.at("window").at("x");
  EXPECT_TRUE(x.is_number_integer()) << x;
  EXPECT_EQ(x, -5);
  EXPECT_EQ(programs[2].at("described"), false);
  const JsonValue& undecoded = doc.at("undecoded");
  ASSERT_TRUE(undecoded.is_array() && undecoded.size() == 1) << undecoded;
  EXPECT_EQ(undecoded[0].at("key"), "PibEntry003");
}

TEST(Programs, ARootListOfABadLengthIsNamed) {
  ProfileContents contents = {{"VX_ProgramList000", {{"ProgramEntry", std::string(68, 'x')}}}};
  EXPECT_EQ(FormatProgramsText(ReadProgramListView(contents)),
            "not converted\n"
            "does not decode: \"VX_ProgramList000\" \"ProgramEntry\": the root list is 68 bytes, "
            "not a multiple of 67\n");
  EXPECT_EQ(FormatProgramsText(ReadProgramListView({})), "no program list\nnot converted\n");
}

}  // namespace

namespace {

// The decoded program-list lines of diff: groups and programs matched by title, each field
// of a program that changed on a line of its own.
TEST(Programs, DiffSaysWhatChangedInTheList) {
  ProfileContents b = Fixture();
  b[0].keys[0].value += Entry(0, 2, 5, 0, "Games");
  b[1].keys[0].value = Entry(1, 1, 3, 0, "Editor") + Entry(4, 1, 4, 1, "Clock");
  b[1].keys[1].value = Pib190();  // Editor now runs what Old ran
  b[1].keys.push_back({"PibEntry004", Pib190()});
  const std::string text =
      FormatProgramListDiff(ReadProgramListView(Fixture()), ReadProgramListView(b));
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_GE(lines.size(), 6u) << text;
  EXPECT_EQ(lines[0], "+ group \"Games\"");
  EXPECT_EQ(lines[1], "~ program \"Tools\" / \"Editor\": program \"E.EXE\" -> \"G.COM\"");
  EXPECT_EQ(lines[2], "~ program \"Tools\" / \"Editor\": parameters \"/n\" -> \"-x\"");
  EXPECT_EQ(lines[3], "~ program \"Tools\" / \"Editor\": directory \"C:\\\\\" -> \"C:\\\\G\"");
  EXPECT_EQ(lines[lines.size() - 3], "- program \"Tools\" / \"Old\"");
  EXPECT_EQ(lines[lines.size() - 2], "- program \"Tools\" / \"Broken\"");
  EXPECT_EQ(lines.back(), "+ program \"Tools\" / \"Clock\": \"G.COM\"");
  EXPECT_EQ(FormatProgramListDiff(ReadProgramListView(b), ReadProgramListView(b)), "");
  EXPECT_EQ(FormatProgramListDiff(ReadProgramListView({}), ReadProgramListView({})), "");
}

// diff --json holds the same changes as "programs": one object a change, in the text form's
// order, a title that is not UTF-8 given as hex.
TEST(Programs, DiffJsonHoldsTheListChanges) {
  ProfileContents b = Fixture();
  b[0].keys[0].value += Entry(0, 2, 5, 0, "Sp\xe9le");
  b[1].keys[0].value = Entry(1, 1, 3, 0, "Editor") + Entry(4, 1, 4, 1, "Clock");
  b[1].keys[1].value = Pib190();
  b[1].keys.push_back({"PibEntry004", Pib190()});
  const ProgramListView va = ReadProgramListView(Fixture()), vb = ReadProgramListView(b);
  const std::vector<ProgramChange> changes = DiffProgramLists(va, vb);
  EXPECT_EQ(FormatProgramChangesText(changes), FormatProgramListDiff(va, vb));
  JsonValue doc;
  std::string error;
  ASSERT_TRUE(
      ParseJson(FormatDiffJson(DiffContents(Fixture(), b), nullptr, &changes), &doc, &error))
      << error;
  const JsonValue& programs = doc.at("programs");
  ASSERT_TRUE(programs.is_array() && programs.size() == changes.size()) << programs;
  EXPECT_EQ(programs[0].at("change"), "add-group");
  EXPECT_EQ(programs[0].at("groupHex"), "5370e96c65");
  EXPECT_FALSE(programs[0].contains("title"));
  EXPECT_EQ(programs[1].at("change"), "change-program");
  EXPECT_EQ(programs[1].at("group"), "Tools");
  EXPECT_EQ(programs[1].at("title"), "Editor");
  EXPECT_EQ(programs[1].at("field"), "program");
  EXPECT_EQ(programs[1].at("old"), "E.EXE");
  EXPECT_EQ(programs[1].at("new"), "G.COM");
  const JsonValue& last = programs[programs.size() - 1];
  EXPECT_EQ(last.at("change"), "add-program");
  EXPECT_EQ(last.at("title"), "Clock");
  EXPECT_EQ(last.at("program"), "G.COM");
  EXPECT_EQ(programs[programs.size() - 2].at("change"), "remove-program");
  EXPECT_EQ(programs[programs.size() - 2].at("title"), "Broken");
  // Without program changes the member is an empty array; without the list, no member.
  const std::vector<ProgramChange> none;
  ASSERT_TRUE(ParseJson(FormatDiffJson({}, nullptr, &none), &doc, &error)) << error;
  EXPECT_TRUE(doc.at("programs").is_array() && doc.at("programs").empty()) << doc;
  ASSERT_TRUE(ParseJson(FormatDiffJson({}), &doc, &error)) << error;
  EXPECT_FALSE(doc.contains("programs"));
}

}  // namespace

}  // namespace profkit
