// Stored lists come from profile files: a "ProgramEntry" value whose length is not a
// multiple of 67 bytes holds whole entries and a tail that no reader takes for an entry.
// The operations must keep to the whole entries: a new entry goes after the last whole one,
// where every reader finds it, and the tail is never taken for an entry.
#include <string>
#include <vector>

#include "proglist_fixture.h"

namespace profkit {

namespace {

Bytes Tail(size_t n) {
  return Bytes(n, 0x5A);
}

TEST_F(ProgramListTest, AProgramAddedToAListWithATailIsFoundUnderItsHandle) {
  EntryHandle g = Group("Main");
  for (size_t tail : {size_t{1}, size_t{3}, size_t{66}}) {
    SCOPED_TRACE(tail);
    Put(GroupApp(1), PROGRAM_LIST_KEY, Concat({EntryBytes(1, 1, 0, 0, "a"), Tail(tail)}));
    const EntryHandle h = AddProgram(g, "b");
    ASSERT_EQ(h, 0x00010002u);
    EXPECT_EQ(Titles(g), (std::vector<Title>{{0x00010001, 0, 0, "a"}, {0x00010002, 0, 0, "b"}}));
    EXPECT_EQ(ToHex(GroupList(1)),
              ToHex(Concat({EntryBytes(1, 1, 0, 0, "a"), EntryBytes(2, 1, 0, 0, "b")})));
    ASSERT_EQ(DropProgram(p, h), 1u) << "the new program can be removed again";
  }
}

TEST_F(ProgramListTest, AGroupAddedToARootListWithATailIsFoundUnderItsHandle) {
  Put(GroupApp(0), PROGRAM_LIST_KEY, Concat({EntryBytes(0, 1, 5, 0, "Main"), Tail(10)}));
  const EntryHandle h = Group("Games");
  ASSERT_EQ(h, 0x00020000u);
  EXPECT_EQ(Titles(TOP_LEVEL_HANDLE),
            (std::vector<Title>{{0x00010000, 5, 0, "Main"}, {0x00020000, 5, 0, "Games"}}));
  EXPECT_EQ(Group("Games"), h) << "found again, not created twice";
  EXPECT_EQ(AddProgram(h, "Chess"), 0x00020001u);
}

TEST_F(ProgramListTest, ARootListShorterThanOneEntryHoldsNoGroup) {
  Put(GroupApp(0), PROGRAM_LIST_KEY, Tail(30));
  ClearErrorHookRecord();
  EXPECT_EQ(ReadTitles(p, DEFAULT_GROUP_HANDLE, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(TakeCellCode(), PRF_FILE_IO_FAILED) << "no default group";
  EXPECT_EQ(AddProgram(DEFAULT_GROUP_HANDLE, "x"), 0u);
  EXPECT_EQ(TakeCellCode(), PRF_PL_BAD_GROUP);
  EXPECT_EQ(Group("Main"), 0x00010000u);
  EXPECT_EQ(ToHex(RootList()), ToHex(EntryBytes(0, 1, 5, 0, "Main")));
}

TEST_F(ProgramListTest, RenamesAndRemovalsKeepToTheWholeEntries) {
  EntryHandle g = Group("Main");
  Put(GroupApp(1), PROGRAM_LIST_KEY,
      Concat({EntryBytes(1, 1, 0, 0, "a"), EntryBytes(2, 1, 0, 0, "b"), Tail(5)}));
  Put(GroupApp(1), "PibEntry001", HexBytes("FFFF"));
  Put(GroupApp(1), "PibEntry002", HexBytes("FFFF"));
  ProgramInfo info;
  info.title = "c";
  ASSERT_EQ(AlterEntry(p, 0x00010002, &info), 1u);
  EXPECT_EQ(Titles(g), (std::vector<Title>{{0x00010001, 0, 0, "a"}, {0x00010002, 0, 0, "c"}}));
  ASSERT_EQ(DropProgram(p, 0x00010001), 1u);
  EXPECT_EQ(Titles(g), (std::vector<Title>{{0x00010002, 0, 0, "c"}}));
  EXPECT_FALSE(Has(GroupApp(1), "PibEntry001"));
}

}  // namespace

namespace {

TEST_F(ProgramListTest, RemovingTheLastWholeEntryRemovesTheGroupsApplication) {
  EntryHandle g = Group("Main");
  Put(GroupApp(1), PROGRAM_LIST_KEY, Concat({EntryBytes(1, 1, 0, 0, "a"), Tail(5)}));
  Put(GroupApp(1), "PibEntry001", HexBytes("FFFF"));
  ASSERT_EQ(DropProgram(p, 0x00010001), 1u);
  EXPECT_FALSE(HasApp(GroupApp(1))) << "no program left: no application";
  EXPECT_EQ(Titles(TOP_LEVEL_HANDLE), (std::vector<Title>{{g, 5, 0, "Main"}}));
}

}  // namespace

}  // namespace profkit
