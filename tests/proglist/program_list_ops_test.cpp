// The five program-list operations on a real profile file: the stored lists byte for byte,
// the numbering of groups and programs, the title rules, the window flags an insert
// stores, the protected bit, and the error code of each refusal.
#include <cstring>
#include <string>
#include <vector>

#include "host/host_fault.h"
#include "proglist_fixture.h"
#include "support/env_guard.h"

namespace profkit {

namespace {

Bytes Zeros(size_t n) {
  return Bytes(n, 0);
}

// ---------------------------------------------------------------------------------------------
// EnsureGroup

TEST_F(ProgramListTest, FirstGroupIsOneAndItsRootEntryHasTheseBytes) {
  // A group handle is the group number in the high half over an entry number of 0. The stored
  // entry is 6 bytes of numbers, category and visibility, then "Main" with its NUL, then 56 zeros:
  // 67 bytes.
  EXPECT_EQ(Group("Main"), 0x00010000u);
  const Bytes expected = Concat({HexBytes("0000 0100 05 00 4D61696E00"), Zeros(56)});
  ASSERT_EQ(expected.size(), LIST_ENTRY_SIZE);
  EXPECT_EQ(ToHex(RootList()), ToHex(expected));
  EXPECT_EQ(Group("Games", SHE_INVISIBLE), 0x00020000u);
  // The new group is appended; the first entry stays byte for byte as it was.
  EXPECT_EQ(ToHex(RootList()), ToHex(Concat({expected, EntryBytes(0, 2, 5, 1, "Games")})));
  EXPECT_TRUE(CellCodes().empty());
}

TEST_F(ProgramListTest, EnsureGroupTrimsAndFindsAnExistingGroupWithoutWriting) {
  std::string padded = "  Utilities  ";
  EXPECT_EQ(EnsureGroup(p, padded.data(), 0), 0x00010000u);
  // The trailing blanks are cut in place by ending the text earlier, while the leading ones stay
  // in the caller's text and are skipped for the stored title.
  EXPECT_EQ(std::strcmp(padded.c_str(), "  Utilities"), 0) << "trimmed in the caller's text";
  EXPECT_EQ(Titles(TOP_LEVEL_HANDLE), (std::vector<Title>{{0x00010000, 5, 0, "Utilities"}}));
  const Bytes before = FileBytes("p.ini");
  EXPECT_EQ(Group("Utilities", 3), 0x00010000u) << "found, attribute not applied";
  EXPECT_EQ(FileBytes("p.ini"), before);
}

// The title is cut to 60 bytes before the blanks go, so leading blanks use up the limit: ten
// blanks and 60 letters keep 50, and 60 blanks before "e" leave nothing. In the row with "f" the
// cut drops the "g", and the 14 blanks left after "f" are then trimmed.
TEST_F(ProgramListTest, EnsureGroupTitleTrimming) {
  struct Case {
    std::string title;
    std::string kept;  // "" when refused as empty
  } const cases[] = {
      {"Main", "Main"},
      {"   Main", "Main"},
      {"Main   ", "Main"},
      {" Two words ", "Two words"},
      {std::string(59, 'a'), std::string(59, 'a')},
      {std::string(70, 'b'), std::string(60, 'b')},
      {std::string(10, ' ') + std::string(60, 'c'), std::string(50, 'c')},
      {std::string(59, ' ') + "d", "d"},
      {std::string(60, ' ') + "e", ""},
      {std::string(45, ' ') + "f" + std::string(20, ' ') + "g", "f"},
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ClearErrorHookRecord();
    // EnsureGroup writes into its text, so each call gets a copy and the table stays as it is.
    std::string t = c.title;
    EntryHandle h = EnsureGroup(p, t.data(), 0);
    if (c.kept.empty()) {
      EXPECT_EQ(h, 0u);
      EXPECT_EQ(ErrorHookRecord(),
                (std::vector<ErrorHookCall>{{PRF_SEVERITY_SEVERE, PRF_PL_BAD_TITLE, 0}}));
      continue;
    }
    ASSERT_NE(h, 0u);
    std::vector<Title> titles = Titles(h);  // a group without programs lists nothing
    EXPECT_TRUE(titles.empty());
    bool found = false;
    // Groups pile up over the rows and equal titles find the same group again, so handle and title
    // are matched together.
    for (const Title& g : Titles(TOP_LEVEL_HANDLE)) found |= g.handle == h && g.title == c.kept;
    EXPECT_TRUE(found);
  }
}

// In this table the parameter and handle refusals reach the hook with 0 as the third value; the
// title and lock refusals come from an error cell and bring ERROR_CELL_WORD. None of them may
// write to the file.
TEST_F(ProgramListTest, EnsureGroupRefusals) {
  ASSERT_NE(Group("Main"), 0u);
  const Bytes before = FileBytes("p.ini");
  struct Case {
    uint32_t profile;
    std::string title;
    uint8_t attribute;
    ErrorHookCall hooked;
  } const cases[] = {
      {p, "Other", 4, {PRF_SEVERITY_SEVERE, PRF_INVALID_PARAMETER, 0}},
      {PROFILE_SYSTEM, "Other", 0, {PRF_SEVERITY_SEVERE, PRF_INVALID_HANDLE, 0}},
      {p, "Tab\there", 0, {PRF_SEVERITY_ERROR, PRF_PL_BAD_TITLE, ERROR_CELL_WORD}},
      {p, "Back\\slash", 0, {PRF_SEVERITY_ERROR, PRF_PL_BAD_TITLE, ERROR_CELL_WORD}},
      {p, "Line\nfeed", 0, {PRF_SEVERITY_ERROR, PRF_PL_BAD_TITLE, ERROR_CELL_WORD}},
      {p, "Back\bspace", 0, {PRF_SEVERITY_ERROR, PRF_PL_BAD_TITLE, ERROR_CELL_WORD}},
      {p, "Carriage\rreturn", 0, {PRF_SEVERITY_ERROR, PRF_PL_BAD_TITLE, ERROR_CELL_WORD}},
      {p, "Form\ffeed", 0, {PRF_SEVERITY_ERROR, PRF_PL_BAD_TITLE, ERROR_CELL_WORD}},
      // The error cell travels whole: severity 4 in the high half, the code in the low.
      {0, "Other", 0, {PRF_SEVERITY_ERROR, PRF_PL_LOCK_FAILED, ERROR_CELL_WORD}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ClearErrorHookRecord();
    std::string t = c.title;
    // The row with profile 0 is the lock failure: the first hold of signals is made to fail for
    // it.
    if (c.profile == 0) HostFaultArm(HostFaultOp::kHoldSignals, 1, HostFaultKind::kFail);
    EXPECT_EQ(EnsureGroup(c.profile, t.data(), c.attribute), 0u);
    HostFaultReset();
    EXPECT_EQ(ErrorHookRecord(), std::vector<ErrorHookCall>{c.hooked});
  }
  EXPECT_EQ(FileBytes("p.ini"), before);
}

TEST_F(ProgramListTest, ADoubleByteTitleIsNotSplitAtTheSixtiethByte) {
  // The code page goes into the environment before InitNls sets up Service().nls, which the title
  // rules then depend on.
  EnvGuard page("ZEL_CODEPAGE", "932");
  InitNls(0, 0, &Service().nls);
  // 59 ASCII bytes, then a double-byte character whose lead byte would be byte 60.
  std::string t = std::string(59, 'x') + "\x81\x40";
  ASSERT_EQ(Group("Main"), 0x00010000u);
  ProgramInfo info;
  info.title = t.c_str();
  EntryHandle h = InsertProgram(p, &info, 0x00010000);
  ASSERT_EQ(h, 0x00010001u);
  // The whole character is dropped, not half of it: 59 bytes are stored where 60 would fit.
  EXPECT_EQ(ToHex(GroupList(1)), ToHex(EntryBytes(1, 1, 0, 0, std::string(59, 'x'))));
  // A second-byte backslash of a double-byte character is no backslash.
  std::string dbcs = "A\x81\x5C";
  // Byte 0x5C alone would be refused as a backslash; after the lead byte 0x81 it is the second
  // half of a character and passes.
  info.title = dbcs.c_str();
  EXPECT_EQ(InsertProgram(p, &info, 0x00010000), 0x00010002u);
  // Code page 850 is put back, because Service().nls is shared state that outlives this test body.
  InitNls(0, 850, &Service().nls);
}

TEST_F(ProgramListTest, AGroupTitleCutBeforeADoubleByteCharacterFindsItsGroupAgain) {
  EnvGuard page("ZEL_CODEPAGE", "932");
  InitNls(0, 0, &Service().nls);
  // 59 ASCII bytes, then a double-byte character whose lead byte is the 60th byte: the
  // group is stored with the 59 bytes, and the same title must find it again.
  const std::string title = std::string(59, 'x') + "\x81\x40";
  std::string first = title;
  EXPECT_EQ(EnsureGroup(p, first.data(), 0), 0x00010000u);
  const Bytes before = FileBytes("p.ini");
  // A fresh copy, since the call may change the text it is given. A search text cut at 60 bytes
  // instead of 59 would miss the stored title and add a second group.
  std::string again = title;
  EXPECT_EQ(EnsureGroup(p, again.data(), 0), 0x00010000u) << "no second group";
  EXPECT_EQ(FileBytes("p.ini"), before);
  EXPECT_EQ(Titles(TOP_LEVEL_HANDLE),
            (std::vector<Title>{{0x00010000, 5, 0, std::string(59, 'x')}}));
  InitNls(0, 850, &Service().nls);
}

TEST_F(ProgramListTest, GroupNumbersContinueFromTheLastAndWrapAfter999) {
  struct Case {
    std::vector<uint16_t> groups;  // root list, in order
    EntryHandle next;
  } const cases[] = {
      {{}, 0x00010000},          {{1, 2, 3}, 0x00040000},
      {{5}, 0x00060000},         {{7, 3}, 0x00040000},  // from the last entry, not the largest
      {{4, 3}, 0x00050000},                             // 4 is taken: move on
      {{999}, 0x00010000},                              // wraps to 1 when it is free
      {{1, 2, 999}, 0x00030000},                        // else the first free one counted up from 1
      {{998, 999}, 0x00010000},  {{2, 999, 1}, 0x00030000},
  };
  for (const Case& c : cases) {
    Bytes root;
    for (size_t i = 0; i < c.groups.size(); ++i) {
      Bytes e = EntryBytes(0, c.groups[i], 5, 0, "G" + std::to_string(i));
      root.insert(root.end(), e.begin(), e.end());
    }
    // The rule is tried on the raw list first and then through EnsureGroup on the same list stored
    // in the profile. The search starts one above the last entry: {4, 3} tries 4, finds it taken
    // and gives 5. {2, 999, 1} tries 2 and gives 3.
    EXPECT_EQ(NextGroupHandle(root.data(), c.groups.size()), c.next);
    if (!root.empty()) {
      Put(GroupApp(0), PROGRAM_LIST_KEY, root);
      EXPECT_EQ(Group("New one"), c.next);
      // A null key removes the whole application, so the next row starts without a root list.
      WriteProfileData(p, GroupApp(0).c_str(), nullptr, nullptr, 0);
    }
  }
}

TEST_F(ProgramListTest, AFullRootListStillFindsButCreatesNothing) {
  // 978 groups make 65526 bytes: above 65468, no room for another.
  Bytes root;
  for (uint16_t g = 1; g <= 978; ++g) {
    Bytes e = EntryBytes(0, g, 5, 0, "G" + std::to_string(g));
    root.insert(root.end(), e.begin(), e.end());
  }
  Put(GroupApp(0), PROGRAM_LIST_KEY, root);
  // A title that is already there is found without needing room, so a full list still answers for
  // its groups.
  EXPECT_EQ(Group("G500"), MakeEntryHandle(500, 0));
  ClearErrorHookRecord();
  EXPECT_EQ(Group("Another"), 0u);
  EXPECT_EQ(TakeCellCode(), PRF_NO_SPACE);
  EXPECT_EQ(RootList().size(), root.size());

  // 977 groups (65459 bytes) still take one more.
  root.resize(977 * LIST_ENTRY_SIZE);
  Put(GroupApp(0), PROGRAM_LIST_KEY, root);
  // The list is 65459 bytes, under the limit of 65468, and grows by 67 to 65526. The new number is
  // 978, one above the last entry.
  EXPECT_EQ(Group("Another"), MakeEntryHandle(978, 0));
}

// ---------------------------------------------------------------------------------------------
// InsertProgram

TEST_F(ProgramListTest, FirstProgramOfGroupThreeCreatesItsApplication) {
  Group("One");
  Group("Two");
  EntryHandle g3 = Group("Three");
  ASSERT_EQ(g3, 0x00030000u);
  // Until its first program is inserted, the group exists in the root list alone.
  EXPECT_FALSE(HasApp("VX_ProgramList003"));
  EXPECT_EQ(AddProgram(g3, "Main"), 0x00030001u);
  EXPECT_EQ(ToHex(Value("VX_ProgramList003", "ProgramEntry")),
            ToHex(Concat({HexBytes("0100 0300 00 00 4D61696E00"), Zeros(56)})));
  // The title span reads offset 58 (3A00), just past the header, and length 5, which counts the
  // NUL. An absent text has offset 0 and length 0.
  EXPECT_EQ(ToHex(Value("VX_ProgramList003", "PibEntry001")),
            ToHex(HexBytes("FF FF 0100 0000 4449534B50524700 00 00"
                           "0000 0000 0000 0000 0000 0000000000000000"  // window
                           "3A00 0500 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000"
                           "4D61696E00")));
}

TEST_F(ProgramListTest, EntryNumbersAreReusedAndNewEntriesGoLast) {
  EntryHandle g = Group("Main");
  ASSERT_EQ(AddProgram(g, "a"), 0x00010001u);
  ASSERT_EQ(AddProgram(g, "b"), 0x00010002u);
  ASSERT_EQ(AddProgram(g, "c"), 0x00010003u);
  // Dropping b frees number 2. The next insert takes the number but not the place: the list then
  // reads 1, 3, 2.
  ASSERT_EQ(DropProgram(p, 0x00010002), 1u);
  EXPECT_FALSE(Has(GroupApp(1), "PibEntry002"));
  EXPECT_EQ(AddProgram(g, "d"), 0x00010002u);
  EXPECT_EQ(Titles(g),
            (std::vector<Title>{
                {0x00010001, 0, 0, "a"}, {0x00010003, 0, 0, "c"}, {0x00010002, 0, 0, "d"}}));
  EXPECT_EQ(ToHex(GroupList(1)),
            ToHex(Concat({EntryBytes(1, 1, 0, 0, "a"), EntryBytes(3, 1, 0, 0, "c"),
                          EntryBytes(2, 1, 0, 0, "d")})));
}

TEST_F(ProgramListTest, TitlesAreUniquePerGroupOnly) {
  EntryHandle g1 = Group("One");
  EntryHandle g2 = Group("Two");
  ASSERT_NE(AddProgram(g1, "Editor"), 0u);
  ClearErrorHookRecord();
  EXPECT_EQ(AddProgram(g1, "Editor"), 0u);
  EXPECT_EQ(TakeCellCode(), PRF_PL_DUPLICATE_TITLE);
  EXPECT_EQ(GroupList(1).size(), LIST_ENTRY_SIZE) << "nothing written";
  EXPECT_EQ(AddProgram(g1, "editor"), 0x00010002u) << "case-sensitive";
  // Entry numbers are per group too: the first program of the second group is 1 again.
  EXPECT_EQ(AddProgram(g2, "Editor"), 0x00020001u);
}

TEST_F(ProgramListTest, ALongTitleIsCutInTheListButNotInTheRecord) {
  EntryHandle g = Group("Main");
  const std::string longTitle(70, 't');
  ASSERT_EQ(AddProgram(g, longTitle.c_str()), 0x00010001u);
  EXPECT_EQ(ToHex(GroupList(1)), ToHex(EntryBytes(1, 1, 0, 0, std::string(60, 't'))));
  Bytes record = Value(GroupApp(1), "PibEntry001");
  // The 58 header bytes and the full 70 characters with their NUL. AlterEntry differs here: it
  // stores the cut title in the record as well.
  EXPECT_EQ(record.size(), 58u + 71u);
  // The list title cut to 60 still collides with a 65-byte title of the same start.
  ClearErrorHookRecord();
  // The 65-byte title is compared after its cut to 60 bytes, so it equals the stored one although
  // the full titles differ.
  EXPECT_EQ(AddProgram(g, std::string(65, 't').c_str()), 0u);
  EXPECT_EQ(TakeCellCode(), PRF_PL_DUPLICATE_TITLE);
}

TEST_F(ProgramListTest, InsertCategoriesAndProtection) {
  EntryHandle open = Group("Open");
  EntryHandle locked = Group("Locked", VISIBILITY_PROTECTED_BIT);
  struct Case {
    EntryHandle group;
    uint8_t category;
    uint16_t error;  // 0: accepted
  } const cases[] = {
      {open, 0, 0},
      {open, 4, 0},
      {open, 7, 0},
      {open, 10, 0},
      {open, 12, 0},
      {open, 20, 0},
      {open, 5, PRF_PL_BAD_CATEGORY},
      {open, 6, PRF_PL_BAD_CATEGORY},
      {open, 8, PRF_PL_BAD_CATEGORY},
      {open, 9, PRF_PL_BAD_CATEGORY},
      {open, 21, PRF_PL_BAD_CATEGORY},
      {open, 255, PRF_PL_BAD_CATEGORY},
      {locked, 3, PRF_PL_PROTECTED},
      {locked, 5, PRF_PL_BAD_CATEGORY},  // the category is checked first
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.category});
    ClearErrorHookRecord();
    // A new title for each row keeps the duplicate check from deciding a result.
    std::string title = "P" + std::to_string(n++);
    EntryHandle h = AddProgram(c.group, title.c_str(), c.category);
    EXPECT_EQ(TakeCellCode(), c.error);
    EXPECT_EQ(h == 0, c.error != 0);
  }
  EXPECT_FALSE(HasApp(GroupApp(2))) << "nothing reached the protected group";
}

TEST_F(ProgramListTest, InsertGroupRefusals) {
  // The first cases run before any group exists; "Main" and "Second" come before the rest.
  struct Case {
    const char* what;
    bool withGroups;
    EntryHandle group;
    EntryHandle result;
    uint16_t error;
  } const cases[] = {
      {"no root list", false, 0x00010000, 0, PRF_PL_BAD_GROUP},
      {"no root list, default group", false, 0, 0, PRF_PL_BAD_GROUP},
      {"top level, no root list", false, TOP_LEVEL_HANDLE, 0, PRF_PL_BAD_GROUP},
      {"group not in the root list", true, 0x00070000, 0, PRF_PL_BAD_GROUP},
      {"a program handle as group", true, 0x00010001, 0, PRF_PL_BAD_GROUP},
      {"top level", true, TOP_LEVEL_HANDLE, 0, PRF_PL_BAD_GROUP},
      {"default: the first root entry", true, 0, 0x00010001, 0},
      {"explicit second group", true, 0x00020000, 0x00020001, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The groups are made once, at the first row that wants them, so the rows without groups must
    // stay at the top of the table.
    if (c.withGroups && RootList().empty()) {
      ASSERT_EQ(Group("Main"), 0x00010000u);
      ASSERT_EQ(Group("Second"), 0x00020000u);
    }
    ClearErrorHookRecord();
    // The row's text doubles as a distinct title. Group 0 stands for the first root entry, here
    // group 1; a program handle is refused even though its group exists.
    EXPECT_EQ(AddProgram(c.group, c.what), c.result);
    EXPECT_EQ(TakeCellCode(), c.error);
  }
}

TEST_F(ProgramListTest, InsertTitleRefusals) {
  EntryHandle g = Group("Main");
  for (const char* t : {"a\\b", "a\nb", "a\tb", "a\bb", "a\rb", "a\fb"}) {
    ClearErrorHookRecord();
    EXPECT_EQ(AddProgram(g, t), 0u);
    EXPECT_EQ(TakeCellCode(), PRF_PL_BAD_TITLE);
  }
  // The title is null by default, and that gets the same code as a null record.
  ProgramInfo noTitle;
  ClearErrorHookRecord();
  EXPECT_EQ(InsertProgram(p, &noTitle, g), 0u);
  EXPECT_EQ(TakeCellCode(), PRF_PL_BAD_POINTER);
  EXPECT_EQ(InsertProgram(p, nullptr, g), 0u);
  EXPECT_EQ(TakeCellCode(), PRF_PL_BAD_POINTER);
  ProgramInfo info;
  info.title = "x";
  ClearErrorHookRecord();
  EXPECT_EQ(InsertProgram(PROFILE_SYSTEM, &info, g), 0u);
  EXPECT_EQ(ErrorHookRecord(),
            (std::vector<ErrorHookCall>{{PRF_SEVERITY_SEVERE, PRF_INVALID_HANDLE, 0}}));
  // None of the refused inserts may have created the group's application.
  EXPECT_FALSE(HasApp(GroupApp(1)));
}

TEST_F(ProgramListTest, AFullGroupListTakesNoMoreEntries) {
  EntryHandle g = Group("Main");
  // 976 programs make 65392 bytes: above 65334. 975 (65325 bytes) still take one.
  Bytes list;
  for (uint16_t e = 1; e <= 975; ++e) {
    Bytes b = EntryBytes(e, 1, 0, 0, "P" + std::to_string(e));
    list.insert(list.end(), b.begin(), b.end());
  }
  Put(GroupApp(1), PROGRAM_LIST_KEY, list);
  // With 1 to 975 in use the lowest free number is 976, and the 67 bytes added here give the 65392
  // that shuts the list.
  EXPECT_EQ(AddProgram(g, "Last"), MakeEntryHandle(1, 976));
  ClearErrorHookRecord();
  EXPECT_EQ(AddProgram(g, "Too many"), 0u);
  EXPECT_EQ(TakeCellCode(), PRF_NO_SPACE);
  EXPECT_EQ(GroupList(1).size(), 976u * LIST_ENTRY_SIZE);
}

// The window flags of the stored record (DiskPrgRecord bytes 16-17).
uint16_t StoredFlags(const Bytes& record) {
  // The window part starts at byte 16 of the record and opens with the flags, low byte first.
  return static_cast<uint16_t>(record[16] | (record[17] << 8));
}

// The window flags the two inserts store: InsertProgram keeps the flags of 0x9C1F and adds
// 0x8000 for a position or size; InsertProgramCompact first recodes the state bits of the
// low byte, then does the same. Both leave the stored flags in the caller's record.
TEST_F(ProgramListTest, InsertsNormaliseTheWindowFlags) {
  EntryHandle g = Group("Main");
  // In the plain rows 0xFFFF becomes 0x9C1F by the mask, and 0x0400 with x = 10 becomes 0x8400.
  // The last compact row combines the parts: 0x8000 for the position, 0x0800 for maximized, 0x0010
  // for invisible, 0x0002 for no auto-close and 0x0001 for a size, together 0x8813.
  struct Case {
    bool compact;
    uint16_t flags;
    int16_t x, y, width, height;
    uint16_t stored;
  } const cases[] = {
      {false, 0x0020, 0, 0, 0, 0, 0x0000},  {false, 0x0400, 10, 0, 0, 0, 0x8400},
      {false, 0xFFFF, 0, 0, 0, 0, 0x9C1F},  {false, 0x0008, 0, 0, 0, 1, 0x8008},
      {false, 0x1000, 0, -5, 0, 0, 0x9000}, {false, 0x8000, 0, 0, 0, 0, 0x8000},
      {true, 0x0008, 10, 0, 0, 0, 0x900A},  // no auto-close, normal, position
      {true, 0x0000, 0, 0, 0, 0, 0x1008},   // normal
      {true, 0x0001, 0, 0, 0, 0, 0x1010},   // invisible
      {true, 0x0002, 0, 0, 0, 0, 0x0808},   // maximized
      {true, 0x0006, 0, 0, 0, 0, 0x0808},   // maximized wins over minimized
      {true, 0x0004, 0, 0, 5, 0, 0x8409},   // minimized, size (0x8000 from the position rule)
      {true, 0xFF00, 0, 0, 0, 0, 0x1008},   // the old high byte is dropped
      {true, 0x000F, 1, 1, 1, 1, 0x8813},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    ProgramInfo info;
    // ProgramInfo holds just a pointer to the title, so the string has to live until the insert
    // returns.
    std::string title = "P" + std::to_string(n++);
    info.title = title.c_str();
    info.window.flags = c.flags;
    info.window.x = c.x;
    info.window.y = c.y;
    info.window.width = c.width;
    info.window.height = c.height;
    EntryHandle h = c.compact ? InsertProgramCompact(p, &info, g) : InsertProgram(p, &info, g);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(info.window.flags, c.stored) << "normalised in the caller's record";
    // The record's key is named after the entry number, the low half of the returned handle.
    EXPECT_EQ(StoredFlags(Value(GroupApp(1), PibKey(EntryNumberOf(h)))), c.stored);
  }
}

// ---------------------------------------------------------------------------------------------
// ReadTitles

TEST_F(ProgramListTest, TitlesOfMainAndUtilitiesHaveTheseBytes) {
  Group("Main");
  Group("Utilities");
  uint32_t count = 99;
  Bytes untouched(64, 0xAA);
  // Two records of 16 bytes, then "Main" and "Utilities" with their NULs: 32 + 5 + 10 = 47. The
  // count is set by a size query too.
  EXPECT_EQ(ReadTitles(p, TOP_LEVEL_HANDLE, untouched.data(), 0, &count), 47u);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(untouched, Bytes(64, 0xAA)) << "a size query never touches the buffer";

  Bytes buffer(47, 0xAA);
  EXPECT_EQ(ReadTitles(p, TOP_LEVEL_HANDLE, buffer.data(), 47, &count), 47u);
  EXPECT_EQ(count, 2u);
  // References are offsets from the start of the buffer: 0x20 is 32, just past the two records,
  // and 0x25 is 32 + 5. The six AA bytes in each record are bytes ReadTitles leaves as it found
  // them.
  EXPECT_EQ(ToHex(buffer), ToHex(HexBytes("00000100 05 00 AAAAAAAAAAAA 20000000"
                                          "00000200 05 00 AAAAAAAAAAAA 25000000"
                                          "4D61696E00 5574696C697469657300")));
}

// The least buffer length taken is 17, one record and a NUL. From 1 to 16, or with a null buffer,
// the call fails with a count of 0. From 17 to 46 the count is right although the titles do not
// fit.
TEST_F(ProgramListTest, ReadTitlesBufferChecks) {
  Group("Main");
  Group("Utilities");
  struct Case {
    const char* what;
    bool nullBuffer;
    uint32_t length;
    uint32_t result, count;
    uint16_t error;
  } const cases[] = {
      {"length 1", false, 1, 0, 0, PRF_INVALID_PARAMETER},
      {"length 10", false, 10, 0, 0, PRF_INVALID_PARAMETER},
      {"length 16", false, 16, 0, 0, PRF_INVALID_PARAMETER},
      {"length 17", false, 17, 0, 2, PRF_BUFFER_TOO_SMALL},
      {"length 18", false, 18, 0, 2, PRF_BUFFER_TOO_SMALL},
      {"length 46", false, 46, 0, 2, PRF_BUFFER_TOO_SMALL},
      {"null buffer", true, 47, 0, 0, PRF_INVALID_PARAMETER},
      {"length 47", false, 47, 47, 2, 0},
      {"length 200", false, 200, 47, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearErrorHookRecord();
    Bytes buffer(200, 0xAA);
    // A count of 77 is no right answer in any row, so an output left unset is seen.
    uint32_t count = 77;
    EXPECT_EQ(
        ReadTitles(p, TOP_LEVEL_HANDLE, c.nullBuffer ? nullptr : buffer.data(), c.length, &count),
        c.result);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(TakeCellCode(), c.error);
    if (c.error != 0) {
      EXPECT_EQ(buffer, Bytes(200, 0xAA));
    }
  }
}

// The smallest list there is, one record and an empty title, needs 17 bytes: the size query
// says so, and a buffer of that size is taken.
TEST_F(ProgramListTest, ReadTitlesOfOneEmptyTitleFitsSeventeenBytes) {
  EntryHandle g = Group("Tools");
  // A program may have an empty title, which EnsureGroup refuses for a group.
  AddProgram(g, "", 3);
  uint32_t count = 0;
  EXPECT_EQ(ReadTitles(p, g, nullptr, 0, &count), 17u);
  // The group has one program, so the group handle and the program handle must give the same 17
  // bytes.
  for (EntryHandle h : {g, EntryHandle(0x00010001)}) {
    SCOPED_TRACE(h);
    Bytes buffer(17, 0xAA);
    ClearErrorHookRecord();
    EXPECT_EQ(ReadTitles(p, h, buffer.data(), 17, &count), 17u);
    EXPECT_EQ(TakeCellCode(), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(ToHex(buffer), ToHex(HexBytes("01000100 03 00 AAAAAAAAAAAA 10000000 00")));
  }
}

TEST_F(ProgramListTest, ReadTitlesOfGroupsProgramsAndTheDefaultGroup) {
  uint32_t count = 5;
  ClearErrorHookRecord();
  EXPECT_EQ(ReadTitles(p, DEFAULT_GROUP_HANDLE, nullptr, 0, &count), 0u);
  EXPECT_EQ(TakeCellCode(), PRF_FILE_IO_FAILED) << "no default group";
  EXPECT_EQ(ReadTitles(p, TOP_LEVEL_HANDLE, nullptr, 0, &count), 0u);
  EXPECT_EQ(TakeCellCode(), 0) << "no root list: nothing, no error";

  EntryHandle first = Group("First");
  EntryHandle second = Group("Second");
  EXPECT_EQ(ReadTitles(p, first, nullptr, 0, &count), 0u);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(TakeCellCode(), 0) << "a group without programs: nothing, no error";

  AddProgram(first, "Editor", 3);
  AddProgram(first, "Shell", 1);
  AddProgram(second, "Other");
  // The default group is the first in the root list, so the program of Second does not appear.
  EXPECT_EQ(Titles(DEFAULT_GROUP_HANDLE),
            (std::vector<Title>{{0x00010001, 3, 0, "Editor"}, {0x00010002, 1, 0, "Shell"}}));
  EXPECT_EQ(Titles(second), (std::vector<Title>{{0x00020001, 0, 0, "Other"}}));

  // One program: one record; its handle must be in the group's list.
  EXPECT_EQ(ReadTitles(p, 0x00010002, nullptr, 0, &count), 5u + 1 + 16);
  EXPECT_EQ(count, 1u);
  Bytes one(22, 0xAA);
  EXPECT_EQ(ReadTitles(p, 0x00010002, one.data(), 22, &count), 22u);
  EXPECT_EQ(ToHex(one), ToHex(HexBytes("02000100 01 00 AAAAAAAAAAAA 10000000 5368656C6C00")));
  ClearErrorHookRecord();
  // Group 2 has a list but no entry 3, which is an error; group 3 below has no list at all, which
  // counts as empty and gives no error.
  EXPECT_EQ(ReadTitles(p, 0x00020003, nullptr, 0, &count), 0u);
  EXPECT_EQ(TakeCellCode(), PRF_PL_BAD_HANDLE);
  EXPECT_EQ(count, 1u) << "set before the entry was looked for";
  EXPECT_EQ(ReadTitles(p, 0x00030001, nullptr, 0, &count), 0u) << "no such group list";
  EXPECT_EQ(TakeCellCode(), 0);

  ClearErrorHookRecord();
  EXPECT_EQ(ReadTitles(PROFILE_SYSTEM, TOP_LEVEL_HANDLE, nullptr, 0, &count), 0u);
  EXPECT_EQ(ErrorHookRecord(),
            (std::vector<ErrorHookCall>{{PRF_SEVERITY_SEVERE, PRF_INVALID_HANDLE, 0}}));
  EXPECT_EQ(ReadTitles(0, TOP_LEVEL_HANDLE, nullptr, 0, &count), 0u)
      << "handle 0 is the user profile, which is bound to no file";
}

// ---------------------------------------------------------------------------------------------
// AlterEntry

ProgramInfo Described(const char* title, uint8_t category, uint8_t visibility = 0) {
  // The title is kept as a pointer, so the caller's text must outlive the record.
  ProgramInfo info;
  info.title = title;
  info.category = category;
  info.visibility = visibility;
  return info;
}

TEST_F(ProgramListTest, AlterAProgramKeepsItsPlaceAndRewritesItsRecord) {
  EntryHandle g = Group("Main");
  AddProgram(g, "a");
  AddProgram(g, "b");
  ProgramInfo info = Described("b", 2, 1);
  info.textA = "C:\\PROG.EXE";
  EXPECT_EQ(AlterEntry(p, 0x00010002, &info), 1u) << "its own title is fine";
  EXPECT_EQ(Titles(g), (std::vector<Title>{{0x00010001, 0, 0, "a"}, {0x00010002, 2, 1, "b"}}));
  Bytes record = Value(GroupApp(1), "PibEntry002");
  // The header, "b" with its NUL, and the 11 characters of textA with theirs make 72 bytes.
  // Category and visibility sit at bytes 14 and 15.
  ASSERT_EQ(record.size(), 58u + 2 + 12);
  EXPECT_EQ(record[14], 2);
  EXPECT_EQ(record[15], 1);

  ClearErrorHookRecord();
  // Title "a" belongs to program 1, so the duplicate check, which passed over program 2's own "b"
  // above, refuses it.
  info = Described("a", 2);
  EXPECT_EQ(AlterEntry(p, 0x00010002, &info), 0u);
  EXPECT_EQ(TakeCellCode(), PRF_PL_DUPLICATE_TITLE);

  const std::string longTitle(70, 'L');
  info = Described(longTitle.c_str(), 2);
  EXPECT_EQ(AlterEntry(p, 0x00010001, &info), 1u);
  EXPECT_EQ(Titles(g)[0].title, std::string(60, 'L'));
  EXPECT_EQ(Value(GroupApp(1), "PibEntry001").size(), 58u + 61)
      << "the record takes the cut title too";
}

TEST_F(ProgramListTest, AlterWritesTheNewTitleOverTheOldOne) {
  EntryHandle g = Group("Utilities");
  ProgramInfo info = Described("Main", PROG_GROUP, SHE_INVISIBLE);
  // "Utilities" has nine letters. "Main" and its NUL cover the first five, so "ties" (74 69 65 73)
  // and the old NUL remain after them.
  EXPECT_EQ(AlterEntry(p, g, &info), 1u);
  // The bytes after the new NUL keep the old title's tail.
  EXPECT_EQ(ToHex(RootList()),
            ToHex(Concat({HexBytes("0000 0100 05 01 4D61696E00 74696573 00"), Zeros(51)})));
}

TEST_F(ProgramListTest, AlterRefusals) {
  EntryHandle open = Group("Open");
  EntryHandle locked = Group("Locked", VISIBILITY_PROTECTED_BIT);
  AddProgram(open, "prog");
  // A program in the protected group, placed by hand (inserts are refused there).
  Put(GroupApp(2), PROGRAM_LIST_KEY, EntryBytes(1, 2, 0, 0, "held"));
  Put(GroupApp(2), "PibEntry001", HexBytes("FFFF"));
  // A program whose description key is gone.
  AddProgram(open, "bare");
  // Null data deletes the key, while entry 2 stays in the group's list.
  WriteProfileData(p, GroupApp(1).c_str(), "PibEntry002", nullptr, 0);

  // The rows run in order on one profile: the protected group is renamed to "Still locked" first,
  // and the next row then collides with that title. For a group category 255 is taken, while 3 and
  // 12 are refused.
  struct Case {
    const char* what;
    EntryHandle handle;
    ProgramInfo info;
    uint16_t result, error;
  } const cases[] = {
      {"group to category 3", open, Described("Open", 3), 0, PRF_PL_BAD_CATEGORY},
      {"group to category 12", open, Described("Open", 12), 0, PRF_PL_BAD_CATEGORY},
      {"group to category 255", open, Described("Open", 255), 1, 0},
      {"protected group itself", locked, Described("Still locked", 5, 2), 1, 0},
      {"group taking a sibling's title", open, Described("Still locked", 5), 0,
       PRF_PL_DUPLICATE_TITLE},
      {"program to category 5", 0x00010001, Described("prog", 5), 0, PRF_PL_BAD_CATEGORY},
      {"program of a protected group", 0x00020001, Described("held", 0), 0, PRF_PL_PROTECTED},
      {"program not in its list", 0x00010009, Described("x", 0), 0, PRF_PL_NO_ENTRY},
      {"group not in the root list", 0x00050001, Described("x", 0), 0, PRF_PL_NO_ENTRY},
      {"group handle not in the root list", 0x00050000, Described("x", 5), 0, PRF_PL_NO_ENTRY},
      {"program without its record", 0x00010002, Described("bare", 0), 0, PRF_PL_NO_ENTRY},
      {"forbidden title", 0x00010001, Described("a\tb", 0), 0, PRF_PL_BAD_TITLE},
      {"no title", 0x00010001, Described(nullptr, 0), 0, PRF_PL_BAD_POINTER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearErrorHookRecord();
    EXPECT_EQ(AlterEntry(p, c.handle, &c.info), c.result);
    EXPECT_EQ(TakeCellCode(), c.error);
  }
  // The program without its record got its list entry changed before the key was missed.
  EXPECT_EQ(Titles(open)[1], (Title{0x00010002, 0, 0, "bare"}));
}

// ---------------------------------------------------------------------------------------------
// DropProgram

TEST_F(ProgramListTest, DroppingTheLastProgramRemovesTheGroupsApplication) {
  EntryHandle g = Group("Main");
  AddProgram(g, "only");
  ASSERT_TRUE(HasApp(GroupApp(1)));
  // The last entry takes the whole application with it rather than leaving an empty list, and the
  // group stays in the root list.
  EXPECT_EQ(DropProgram(p, 0x00010001), 1u);
  EXPECT_FALSE(HasApp(GroupApp(1)));
  EXPECT_EQ(Titles(TOP_LEVEL_HANDLE), (std::vector<Title>{{0x00010000, 5, 0, "Main"}}));
  uint32_t count = 9;
  EXPECT_EQ(ReadTitles(p, g, nullptr, 0, &count), 0u);
  EXPECT_EQ(count, 0u);
}

TEST_F(ProgramListTest, DroppingAMiddleProgramMovesTheRestDown) {
  EntryHandle g = Group("Main");
  AddProgram(g, "a");
  AddProgram(g, "b");
  AddProgram(g, "c");
  EXPECT_EQ(DropProgram(p, 0x00010002), 1u);
  // The entries close up but keep their numbers: c is still entry 3, so its handle and its
  // PibEntry003 key stay valid.
  EXPECT_EQ(ToHex(GroupList(1)),
            ToHex(Concat({EntryBytes(1, 1, 0, 0, "a"), EntryBytes(3, 1, 0, 0, "c")})));
  EXPECT_TRUE(Has(GroupApp(1), "PibEntry001"));
  EXPECT_FALSE(Has(GroupApp(1), "PibEntry002"));
  EXPECT_TRUE(Has(GroupApp(1), "PibEntry003"));
}

TEST_F(ProgramListTest, DropRefusals) {
  EntryHandle g = Group("Main");
  Group("Locked", VISIBILITY_PROTECTED_BIT);
  Group("Empty");
  AddProgram(g, "a");
  // An insert into the protected group would be refused, so its program is written straight into
  // the profile.
  Put(GroupApp(2), PROGRAM_LIST_KEY, EntryBytes(1, 2, 0, 0, "held"));
  // A group-category entry inside a group list is not a program.
  Bytes list = GroupList(1);
  Bytes odd = EntryBytes(2, 1, PROG_GROUP, 0, "odd");
  list.insert(list.end(), odd.begin(), odd.end());
  Put(GroupApp(1), PROGRAM_LIST_KEY, list);
  // A group missing from the root list, such as group 9, gives PRF_PL_NO_ENTRY. Group 3 is in the
  // root list but has no list of its own, and entry 7 is not in the list of group 1; both give
  // PRF_PL_BAD_HANDLE.
  struct Case {
    const char* what;
    EntryHandle handle;
    uint16_t error;
  } const cases[] = {
      {"a group handle", g, PRF_PL_BAD_HANDLE},
      {"not in the list", 0x00010007, PRF_PL_BAD_HANDLE},
      {"a group without a list", 0x00030001, PRF_PL_BAD_HANDLE},
      {"a group-category entry", 0x00010002, PRF_PL_BAD_HANDLE},
      {"protected group", 0x00020001, PRF_PL_PROTECTED},
      {"group not in the root list", 0x00090001, PRF_PL_NO_ENTRY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearErrorHookRecord();
    EXPECT_EQ(DropProgram(p, c.handle), 0u);
    EXPECT_EQ(TakeCellCode(), c.error);
  }
  EXPECT_EQ(GroupList(1), list);
  ClearErrorHookRecord();
  EXPECT_EQ(DropProgram(PROFILE_SYSTEM, 0x00010001), 0u);
  EXPECT_EQ(ErrorHookRecord(),
            (std::vector<ErrorHookCall>{{PRF_SEVERITY_SEVERE, PRF_INVALID_HANDLE, 0}}));
}

// ---------------------------------------------------------------------------------------------
// Autostart and auto-open references

TEST_F(ProgramListTest, ReferencesInTheWorkingProfileAreNotTouched) {
  // They live in the user profile, to which nothing is bound: renames and removals in the
  // working profile leave its own reference keys alone.
  EntryHandle g = Group("Main");
  AddProgram(g, "Clock");
  AddProgram(g, "Other");
  // The autostart key of a program is its group's title, a backslash and its own title; the
  // auto-open key of a group is the title alone.
  Put(AUTOSTART_APP, "Main\\Clock", HexBytes("3100"));
  Put(AUTOOPEN_APP, "Main", HexBytes("3100"));
  ProgramInfo info = Described("Watch", 0);
  ASSERT_EQ(AlterEntry(p, 0x00010001, &info), 1u);
  info = Described("Start", PROG_GROUP);
  ASSERT_EQ(AlterEntry(p, g, &info), 1u);
  ASSERT_EQ(DropProgram(p, 0x00010002), 1u);
  EXPECT_TRUE(Has(AUTOSTART_APP, "Main\\Clock"));
  EXPECT_TRUE(Has(AUTOOPEN_APP, "Main"));
  // The new name must be absent too: a walk over this file would have moved the reference to
  // Start\Watch.
  EXPECT_FALSE(Has(AUTOSTART_APP, "Start\\Watch"));
}

TEST_F(ProgramListTest, ReferencesFollowRenamesAndRemovalsInTheUserProfile) {
  // With the user profile pointed at this file and small blocks given, the maintenance
  // walk renames and removes the reference keys.
  SetAutostartProfile(p, true);
  EntryHandle g = Group("Main");
  EntryHandle tools = Group("Tools");
  AddProgram(g, "Clock");
  AddProgram(g, "Pad");
  AddProgram(tools, "Clock");
  // The keys are chosen to be near misses: Clock stands under two groups, Main has two programs,
  // and one key has no backslash. A walk comparing just one half would move or remove the wrong
  // ones.
  Put(AUTOSTART_APP, "Main\\Clock", HexBytes("3100"));
  Put(AUTOSTART_APP, "Main\\Pad", HexBytes("3100"));
  Put(AUTOSTART_APP, "Tools\\Clock", HexBytes("3100"));
  Put(AUTOSTART_APP, "NoSlash", HexBytes("3100"));
  Put(AUTOOPEN_APP, "Main", HexBytes("3100"));

  // Renaming a program moves the key whose two halves both match, here Main\Clock, and the value
  // goes with it. Tools\Clock shares the program title alone and stays.
  ProgramInfo info = Described("Watch", 0);
  ASSERT_EQ(AlterEntry(p, 0x00010001, &info), 1u);
  EXPECT_FALSE(Has(AUTOSTART_APP, "Main\\Clock"));
  EXPECT_EQ(Value(AUTOSTART_APP, "Main\\Watch"), HexBytes("3100"));
  EXPECT_TRUE(Has(AUTOSTART_APP, "Tools\\Clock")) << "another group's program";

  // Renaming a group changes the first half of its programs' keys, Watch under its new name
  // included, and the auto-open key of the group itself. The key without a backslash does not pair
  // a group with a program and stays.
  info = Described("Start", PROG_GROUP);
  ASSERT_EQ(AlterEntry(p, g, &info), 1u);
  EXPECT_TRUE(Has(AUTOSTART_APP, "Start\\Watch"));
  EXPECT_TRUE(Has(AUTOSTART_APP, "Start\\Pad"));
  EXPECT_FALSE(Has(AUTOSTART_APP, "Main\\Pad"));
  EXPECT_TRUE(Has(AUTOSTART_APP, "NoSlash"));
  EXPECT_FALSE(Has(AUTOOPEN_APP, "Main"));
  EXPECT_EQ(Value(AUTOOPEN_APP, "Start"), HexBytes("3100"));

  // Entry 2 is Pad, whose key by now reads Start\Pad; the removal goes by the current titles.
  ASSERT_EQ(DropProgram(p, 0x00010002), 1u);
  EXPECT_FALSE(Has(AUTOSTART_APP, "Start\\Pad"));
  EXPECT_TRUE(Has(AUTOSTART_APP, "Start\\Watch"));
}

}  // namespace

namespace {

TEST_F(ProgramListTest, WithoutItsHandlersAClientFailsAsAnUnknownRequest) {
  const uint16_t codes[] = {RQ_READ_TITLES, RQ_INSERT_PROGRAM, RQ_ALTER_ENTRY, RQ_DROP_PROGRAM,
                            RQ_ENSURE_GROUP};
  // A null handler leaves the request code without an answer, so the client calls below end as
  // unknown requests.
  for (uint16_t c : codes) SetProgramListHandler(c, nullptr);
  ClearErrorHookRecord();
  std::string title = "Main";
  EXPECT_EQ(EnsureGroup(p, title.data(), 0), 0u) << "the result the client preset";
  EXPECT_EQ(ReadTitles(p, TOP_LEVEL_HANDLE, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(ErrorHookRecord(),
            (std::vector<ErrorHookCall>{{PRF_SEVERITY_ERROR, PRF_UNKNOWN_REQUEST, 0},
                                        {PRF_SEVERITY_ERROR, PRF_UNKNOWN_REQUEST, 0}}));
  // The handlers go back for the tests that follow. Getting group number 1 afterwards shows that
  // the failed request created nothing.
  InstallProgramListHandlers();
  EXPECT_EQ(EnsureGroup(p, title.data(), 0), 0x00010000u);
}

}  // namespace

}  // namespace profkit
