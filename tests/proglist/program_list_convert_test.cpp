// The conversion of an old program list, on profiles whose lists and older records are
// written value by value as an old profile holds them; and the Main/Utilities fix-up.
#include <cstring>
#include <string>

#include "host/host_fault.h"
#include "proglist_fixture.h"

namespace profkit {

namespace {

// An older record: category 1, visibility 0, title, textD "Desc", textA "C:\A.EXE", textC
// "", window x 1 y 2 width 3 height 4 flags 0x0408, the list "p\0q" (no final NULs) and
// textB "B" without its NUL.
Bytes OldRecord(const std::string& title) {
  Bytes r(PIB190_FIXED_SIZE, 0);
  r[0] = 1;
  std::memcpy(r.data() + 2, title.data(), title.size());
  std::memcpy(r.data() + 63, "Desc", 4);
  std::memcpy(r.data() + 192, "C:\\A.EXE", 8);
  r[450] = 1;
  r[452] = 2;
  r[454] = 3;
  r[456] = 4;
  r[458] = 0x08;
  r[459] = 0x04;
  std::memset(r.data() + 460, 0x5A, 6);
  r[466] = 3;
  r[472] = 1;
  r.push_back('p');
  r.push_back(0);
  r.push_back('q');
  r.push_back('B');
  return r;
}

// What the conversion stores for OldRecord("Editor"), worked out from the layout: title,
// textA, textD, textB, textC, textList packed from offset 58.
const Bytes kConvertedEditor = HexBytes(
    "FFFF 0100 0000 4449534B50524700 01 00"
    "0804 0400 0300 0200 0100 0000000000000000"  // flags, height, width, y, x, reserved 0
    "3A00 0700"                                  // title "Editor" at 58
    "4A00 0500"                                  // textD "Desc" at 74
    "4100 0900"                                  // textA "C:\A.EXE" at 65
    "4F00 0200"                                  // textB "B" at 79
    "5100 0100"                                  // textC "" at 81
    "5200 0500"                                  // textList at 82
    "456469746F7200 433A5C412E45584500 4465736300 4200 00 7000710000");

class ConvertTest : public ProgramListTest {
 protected:
  // Root list with the given groups, a group list for group 1 with programs 1 and 2, and
  // their older records.
  void OldProfile(uint8_t groupCategory = PROG_GROUP) {
    Put(GroupApp(0), PROGRAM_LIST_KEY,
        Concat({EntryBytes(0, 1, groupCategory, 0, "Main"), EntryBytes(0, 2, 5, 0, "Empty")}));
    Put(GroupApp(1), PROGRAM_LIST_KEY,
        Concat({EntryBytes(1, 1, 1, 0, "Editor"), EntryBytes(2, 1, 1, 0, "Shell")}));
    Put(GroupApp(1), "PibEntry001", OldRecord("Editor"));
    Put(GroupApp(1), "PibEntry002", OldRecord("Shell"));
  }
  Bytes Marker() { return Value(CONVERSION_MARKER_APP, CONVERSION_MARKER_KEY); }
  static Bytes Text18(const char* text) { return Bytes(text, text + 18); }
  static std::vector<uint16_t> HookCodes() {
    std::vector<uint16_t> codes;
    for (const ErrorHookCall& c : ErrorHookRecord()) codes.push_back(c.code);
    return codes;
  }
};

TEST_F(ConvertTest, OlderRecordsBecomeCurrentOnesAndTheMarkerSaysDone) {
  OldProfile();
  const Bytes root = RootList();
  const Bytes group = GroupList(1);
  EXPECT_EQ(ConvertProgramList(p), 1u);
  EXPECT_EQ(ToHex(Value(GroupApp(1), "PibEntry001")), ToHex(kConvertedEditor));
  Bytes shell = Value(GroupApp(1), "PibEntry002");
  ASSERT_GE(shell.size(), 2u);
  EXPECT_EQ(shell[0], 0xFF);
  EXPECT_EQ(shell[1], 0xFF);
  EXPECT_EQ(Marker(), Text18("Conversion done  "));
  EXPECT_EQ(RootList(), root) << "lists and titles are not changed";
  EXPECT_EQ(GroupList(1), group);
  EXPECT_TRUE(HookCodes().empty());
}

// A group whose one program has an empty title: its title list is 17 bytes, the smallest
// there is, and the conversion reads it like any other.
TEST_F(ConvertTest, AGroupWhoseOneProgramHasAnEmptyTitleIsConverted) {
  Put(GroupApp(0), PROGRAM_LIST_KEY, EntryBytes(0, 1, PROG_GROUP, 0, "Main"));
  Put(GroupApp(1), PROGRAM_LIST_KEY, EntryBytes(1, 1, 1, 0, ""));
  Put(GroupApp(1), "PibEntry001", OldRecord(""));
  EXPECT_EQ(ConvertProgramList(p), 1u);
  const Bytes converted = Value(GroupApp(1), "PibEntry001");
  ASSERT_GE(converted.size(), 2u);
  EXPECT_EQ(converted[0], 0xFF);
  EXPECT_EQ(converted[1], 0xFF);
  EXPECT_EQ(Marker(), Text18("Conversion done  "));
  EXPECT_TRUE(HookCodes().empty());
}

TEST_F(ConvertTest, ASecondRunStopsAtTheMarker) {
  OldProfile();
  ASSERT_EQ(ConvertProgramList(p), 1u);
  const Bytes after = FileBytes("p.ini");
  ClearErrorHookRecord();
  EXPECT_EQ(ConvertProgramList(p), 0u);
  EXPECT_EQ(HookCodes(), std::vector<uint16_t>{PRF_PL_ALREADY_CONVERTED});
  EXPECT_EQ(FileBytes("p.ini"), after);
  // Whatever the marker says.
  Put(CONVERSION_MARKER_APP, CONVERSION_MARKER_KEY, Text18("Conversion failed"));
  EXPECT_EQ(ConvertProgramList(p), 0u);
  Put(CONVERSION_MARKER_APP, CONVERSION_MARKER_KEY, HexBytes("00"));
  EXPECT_EQ(ConvertProgramList(p), 0u);
}

TEST_F(ConvertTest, ARecordThisSystemWroteComesBackTheSame) {
  EntryHandle g = Group("Main");
  ProgramInfo info;
  info.title = "Prog";
  info.textA = "C:\\P.EXE";
  info.textList = "a\0b\0";
  info.window.flags = 0x1008;
  ASSERT_NE(InsertProgram(p, &info, g), 0u);
  const Bytes before = Value(GroupApp(1), "PibEntry001");
  EXPECT_EQ(ConvertProgramList(p), 1u);
  EXPECT_EQ(Value(GroupApp(1), "PibEntry001"), before);
}

TEST_F(ConvertTest, NoGroupsConvertsNothingAndLeavesNoMarker) {
  EXPECT_EQ(ConvertProgramList(p), 1u) << "no root list";
  EXPECT_FALSE(Has(CONVERSION_MARKER_APP, CONVERSION_MARKER_KEY));
  ASSERT_EQ(WriteProfileData(p, GroupApp(0).c_str(), PROGRAM_LIST_KEY, "", 0), 1u);
  EXPECT_EQ(ConvertProgramList(p), 1u) << "an empty root list";
  EXPECT_FALSE(Has(CONVERSION_MARKER_APP, CONVERSION_MARKER_KEY));
}

TEST_F(ConvertTest, GroupsWithoutProgramsAreSkipped) {
  Group("One");
  Group("Two");
  EXPECT_EQ(ConvertProgramList(p), 1u);
  EXPECT_EQ(Marker(), Text18("Conversion done  "));
}

TEST_F(ConvertTest, OnlyGroupsWithCategoryBitZeroOrTwoAreWalked) {
  struct Case {
    uint8_t category;
    bool walked;
  } const cases[] = {{5, true}, {1, true}, {4, true}, {2, false}, {8, false}, {255, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.category});
    WriteProfileData(p, CONVERSION_MARKER_APP, nullptr, nullptr, 0);
    OldProfile(c.category);
    EXPECT_EQ(ConvertProgramList(p), 1u);
    EXPECT_EQ(Value(GroupApp(1), "PibEntry001")[0] == 0xFF, c.walked);
  }
}

TEST_F(ConvertTest, AProgramWithoutItsRecordStopsTheConversion) {
  OldProfile();
  Put(GroupApp(1), PROGRAM_LIST_KEY,
      Concat({EntryBytes(1, 1, 1, 0, "Editor"), EntryBytes(3, 1, 1, 0, "Lost"),
              EntryBytes(2, 1, 1, 0, "Shell")}));
  ClearErrorHookRecord();
  EXPECT_EQ(ConvertProgramList(p), 0u);
  EXPECT_EQ(ToHex(Value(GroupApp(1), "PibEntry001")), ToHex(kConvertedEditor))
      << "converted before the failure: stays converted";
  EXPECT_EQ(Value(GroupApp(1), "PibEntry002"), OldRecord("Shell")) << "after it: untouched";
  EXPECT_EQ(Marker(), Text18("Conversion failed"));
  EXPECT_EQ(HookCodes(), std::vector<uint16_t>{PRF_PL_CONVERSION_FAILED});
}

TEST_F(ConvertTest, AnUnreadableOlderRecordFailsTheConversion) {
  OldProfile();
  Bytes bad = OldRecord("Shell");
  bad[0] = 7;  // not an older record's category
  Put(GroupApp(1), "PibEntry002", bad);
  EXPECT_EQ(ConvertProgramList(p), 0u);
  EXPECT_EQ(Marker(), Text18("Conversion failed"));
}

TEST_F(ConvertTest, FailuresBeforeTheWalkLeaveNoMarker) {
  OldProfile();
  const Bytes before = FileBytes("p.ini");
  HostFaultArm(HostFaultOp::kAllocate, 1, HostFaultKind::kFail);  // the work block
  EXPECT_EQ(ConvertProgramList(p), 0u);
  HostFaultReset();
  HostFaultArm(
      HostFaultOp::kAllocate, 3,
      HostFaultKind::kFail);  // the block for the list of groups (after the size query's list)
  EXPECT_EQ(ConvertProgramList(p), 0u);
  HostFaultReset();
  EXPECT_EQ(FileBytes("p.ini"), before);
}

TEST_F(ConvertTest, AMarkerThatCannotBeWrittenFailsTheConversion) {
  Group("One");
  HostFaultSetFreeSpace(10);
  ClearErrorHookRecord();
  EXPECT_EQ(ConvertProgramList(p), 0u);
  HostFaultSetFreeSpace(std::nullopt);
  EXPECT_FALSE(Has(CONVERSION_MARKER_APP, CONVERSION_MARKER_KEY));
  std::vector<uint16_t> codes = HookCodes();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.back(), PRF_PL_CONVERSION_FAILED);
}

// ---------------------------------------------------------------------------------------------
// Main/Utilities fix-up

TEST_F(ProgramListTest, EmptyMainAndUtilitiesGroupsBecomeInvisible) {
  EntryHandle main = Group("Main");
  Group("Utilities", VISIBILITY_PROTECTED_BIT);  // a group's own entry changes all the same
  Group("main");
  Group("Utilities ");  // trimmed: the same group
  Group("Main2");
  AddProgram(main, "Clock");
  EXPECT_TRUE(FixMainUtilities(p));
  EXPECT_EQ(Titles(TOP_LEVEL_HANDLE), (std::vector<Title>{
                                          {0x00010000, 5, 0, "Main"},  // holds a program
                                          {0x00020000, 5, 1, "Utilities"},
                                          {0x00030000, 5, 0, "main"},
                                          {0x00040000, 5, 0, "Main2"},
                                      }));
}

TEST_F(ProgramListTest, TwoEmptyGroupsOfOneTitleStayAsTheyAre) {
  // Each change would give a group the title of another entry of the root list, which
  // AlterEntry refuses; the fix-up does not look at the result.
  Put(GroupApp(0), PROGRAM_LIST_KEY,
      Concat({EntryBytes(0, 1, 5, 0, "Utilities"), EntryBytes(0, 2, 5, 0, "Utilities")}));
  const Bytes before = RootList();
  EXPECT_TRUE(FixMainUtilities(p));
  EXPECT_EQ(RootList(), before);
  EXPECT_EQ(CellCodes(), (std::vector<uint16_t>{PRF_PL_DUPLICATE_TITLE, PRF_PL_DUPLICATE_TITLE}));
}

TEST_F(ProgramListTest, FixUpWithoutGroupsAndWithoutMemory) {
  const Bytes before = FileBytes("p.ini");
  EXPECT_TRUE(FixMainUtilities(p));
  EXPECT_EQ(FileBytes("p.ini"), before);
  Group("Utilities");
  HostFaultArm(HostFaultOp::kAllocate, 2,
               HostFaultKind::kFail);  // the size query's list block, then the fix-up's own block
  EXPECT_FALSE(FixMainUtilities(p));
  HostFaultReset();
  EXPECT_EQ(Titles(TOP_LEVEL_HANDLE)[0].visibility, 0);
}

}  // namespace

}  // namespace profkit
