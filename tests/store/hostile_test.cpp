// Files that break the format on purpose: looping chains and links into the header or
// past fileEnd. Every operation must end with PRF_FILE_IO_FAILED instead of hanging,
// reading outside its buffers or writing over the header. Registered with a ctest
// TIMEOUT, so a walk that does not end fails the test instead of stalling the suite.
//
// A chain walk has two stops: the loop guard, which finds a chain come back to a record it
// passed within a few rounds of the loop, and the step bound (fileEnd / record size), which
// ends a chain longer than the file could hold. The files with loops are padded with unused
// space so that the step bound lies thousands of records away, and a walk over the file
// itself (not the image) must stop within a few reads: only the loop guard can stop it there.
#include <functional>

#include "tests/store/store_fixture.h"

namespace profkit {

namespace {

class HostileTest : public StoreTest {
 protected:
  // A profile with applications A (keys a1, a2, a3) and B (key b1), and a free list of two
  // descriptors left by deleting A/a2 and B/b1's neighbour.
  void Build() {
    path = Path("hostile");
    ASSERT_TRUE(s.Open(path));
    ASSERT_TRUE(WriteText(s.handle, "A", "a1", "one"));
    ASSERT_TRUE(WriteText(s.handle, "A", "a2", "two"));
    ASSERT_TRUE(WriteText(s.handle, "A", "a3", "three"));
    ASSERT_TRUE(WriteText(s.handle, "B", "b1", "four"));
    ASSERT_TRUE(WriteText(s.handle, "B", "b2", "five"));
    ASSERT_TRUE(WriteText(s.handle, "C", "c1", "six"));
    ASSERT_TRUE(FindApp(s.handle, "A", &appA, &appAt));
    ASSERT_TRUE(FindApp(s.handle, "B", &appB, &appBt));
    ASSERT_TRUE(FindApp(s.handle, "C", &appC, &appCt));
    ASSERT_TRUE(FindKey(s.handle, "A", "a3", &keyA3, &keyA3t));
    ASSERT_TRUE(FindKey(s.handle, "A", "a1", &keyA1, &keyA1t));
    s.Close();
  }
  void BuildWithFreeList() {
    Build();
    ASSERT_TRUE(s.Open(path));
    ASSERT_TRUE(DeleteKey(s.handle, "A", "a2"));
    ASSERT_TRUE(DeleteKey(s.handle, "B", "b1"));
    s.Close();
  }
  void Reopen() { ASSERT_TRUE(s.Open(path)); }
  // Unused space after the records, up to fileEnd 64 KiB: room for 3276 application
  // records, 2730 key records or 5041 free descriptors before the step bound ends a walk.
  void PadPastTheStepBound() {
    Bytes b = ReadFileBytes(path);
    ASSERT_LT(b.size(), kPadded);
    b.resize(kPadded, 0);
    WriteFileBytes(path, b);
    PatchU32(path, 8, kPadded);
  }
  // op, with the store reading the file itself instead of the image, fails with 4866 after
  // a handful of reads: a walk round the loop until the step bound would take thousands.
  void ExpectStoppedWithinFewReads(const std::function<bool()>& op, const char* what) {
    Store().current = nullptr;
    HostFaultReset();
    const bool ok = op();
    const uint32_t reads = HostFaultCount(HostFaultOp::kRead);
    Store().current = &s.image;
    ExpectIoFailed(ok, what);
    EXPECT_LE(reads, 40u) << what;
  }
  static constexpr uint32_t kPadded = 64 * 1024;
  void ExpectIoFailed(bool ok, const char* what) {
    EXPECT_FALSE(ok) << what;
    EXPECT_EQ(Store().statusWord, PRF_FILE_IO_FAILED) << what;
  }
  // Every operation that has to walk the broken chain to its end fails with 4866, and the
  // header stays as it was. app names an application whose search runs into the loop (a
  // missing one for a looping application chain) or whose key chain loops.
  void ExpectAllWalksFail(const char* app, bool appsToo) {
    Bytes before = s.FileBytes();
    char buf[1024];
    uint16_t size = sizeof buf;
    KeyRecord k;
    uint32_t at = 0;
    ExpectIoFailed(FindKey(s.handle, app, "zz", &k, &at), "FindKey");
    ExpectIoFailed(ListKeyNames(s.handle, app, buf, &size), "ListKeyNames");
    EXPECT_EQ(KeyNamesSize(s.handle, app), 0u);
    EXPECT_EQ(Store().statusWord, PRF_FILE_IO_FAILED);
    ExpectIoFailed(DeleteKey(s.handle, app, "zz"), "DeleteKey");
    ExpectIoFailed(WriteText(s.handle, app, "zz", "new"), "WriteKeyData");
    if (appsToo) {
      size = sizeof buf;
      ExpectIoFailed(ListAppNames(s.handle, buf, &size), "ListAppNames");
      EXPECT_EQ(AppNamesSize(s.handle), 0u);
      ExpectIoFailed(UnlinkApp(s.handle, "zz"), "UnlinkApp");
    }
    Bytes after = s.FileBytes();
    ASSERT_GE(after.size(), 20u);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 20, after.begin()));
  }
  std::string path;
  OpenStore s;
  AppRecord appA, appB, appC;
  uint32_t appAt = 0, appBt = 0, appCt = 0;
  KeyRecord keyA3, keyA1;
  uint32_t keyA3t = 0, keyA1t = 0;
};

TEST_F(HostileTest, LoopingApplicationChain) {
  Build();
  PatchU32(path, appBt, appAt);  // B.nextApp -> A: A, B, A, B, ...
  PadPastTheStepBound();
  Reopen();
  ExpectStoppedWithinFewReads([&] { return FindApp(s.handle, "zz", &appA, &appAt); }, "FindApp");
  ExpectStoppedWithinFewReads([&] { return AppNamesSize(s.handle) != 0; }, "AppNamesSize");
  ExpectAllWalksFail("zz", true);
  ExpectIoFailed(DeleteApp(s.handle, "zz"), "DeleteApp");
}

TEST_F(HostileTest, SelfLoopingApplication) {
  Build();
  PatchU32(path, appAt, appAt);  // A.nextApp -> A
  PadPastTheStepBound();
  Reopen();
  ExpectStoppedWithinFewReads([&] { return FindApp(s.handle, "C", &appA, &appAt); }, "FindApp");
  ExpectIoFailed(FindApp(s.handle, "C", &appA, &appAt), "FindApp");
  char buf[64];
  uint16_t size = sizeof buf;
  ExpectIoFailed(ListAppNames(s.handle, buf, &size), "ListAppNames");
}

TEST_F(HostileTest, LoopingKeyChain) {
  Build();
  PatchU32(path, keyA3t, keyA1t);  // a3.nextKey -> a1
  PadPastTheStepBound();
  Reopen();
  KeyRecord k;
  uint32_t at = 0;
  ExpectStoppedWithinFewReads([&] { return FindKey(s.handle, "A", "zz", &k, &at); }, "FindKey");
  ExpectStoppedWithinFewReads([&] { return KeyNamesSize(s.handle, "A") != 0; }, "KeyNamesSize");
  ExpectAllWalksFail("A", false);
  ExpectIoFailed(DeleteApp(s.handle, "A"), "DeleteApp");
}

TEST_F(HostileTest, LoopingFreeList) {
  BuildWithFreeList();
  Bytes b = ReadFileBytes(path);
  const ProfileHeader h = DecodeProfileHeader(b.data());
  ASSERT_NE(h.firstFree, 0u);
  FreeDescriptor first = DecodeFreeDescriptor(b.data() + h.firstFree);
  ASSERT_NE(first.nextFree, 0u);
  PatchU32(path, first.nextFree, h.firstFree);  // second.nextFree -> first
  PadPastTheStepBound();
  Reopen();
  ExpectStoppedWithinFewReads(
      [&] { return AllocSpace(s.handle, static_cast<uint16_t>(h.freeBytes)) != 0; }, "AllocSpace");
  // Larger than any free block but within freeBytes: the walk has to run to the end.
  ExpectIoFailed(AllocSpace(s.handle, static_cast<uint16_t>(h.freeBytes)) != 0, "AllocSpace");
  // C's record lies above both free blocks: the walk looks for the last descriptor.
  ExpectIoFailed(FreeSpace(s.handle, appCt, APP_RECORD_SIZE), "FreeSpace");
  // A 40-byte value fits neither free block (30 and 31 bytes, 64 free in all once a1's old
  // value joined the first): the walk for it runs into the loop.
  ExpectIoFailed(WriteText(s.handle, "A", "a1", std::string(40, 'v')), "WriteKeyData");
}

TEST_F(HostileTest, LinksIntoTheHeaderOrPastFileEndFail) {
  Build();
  const Bytes good = ReadFileBytes(path);
  const uint32_t fileEnd = static_cast<uint32_t>(good.size());
  struct {
    const char* name;
    uint32_t field;
    uint32_t value;
  } cases[] = {
      {"firstApp into header", 4, 4},
      {"firstApp at fileEnd", 4, fileEnd},
      {"nextApp past fileEnd", appAt, fileEnd + 100},
      {"firstKey into header", appAt + 4, 12},
      {"nextKey at fileEnd", keyA1t, fileEnd - 10},
      {"app name into header", appAt + 16, 0},
      {"key name past fileEnd", keyA1t + 12, fileEnd},
  };
  for (const auto& c : cases) {
    WriteFileBytes(path, good);
    PatchU32(path, c.field, c.value);
    Reopen();
    char buf[256];
    uint16_t size = sizeof buf;
    KeyRecord k;
    uint32_t at = 0;
    bool ok = ListAppNames(s.handle, buf, &size) && FindKey(s.handle, "A", "a3", &k, &at) &&
              ListKeyNames(s.handle, "A", buf, &(size = sizeof buf));
    EXPECT_FALSE(ok) << c.name;
    EXPECT_EQ(Store().statusWord, PRF_FILE_IO_FAILED) << c.name;
    s.Close();
  }
}

TEST_F(HostileTest, ValueBlockIntoTheHeaderIsNeverWritten) {
  Build();
  PatchU32(path, keyA1t + 20, 0);  // a1.dataOffset -> 0, capacity still 3
  Reopen();
  Bytes before = s.FileBytes();
  ExpectIoFailed(WriteText(s.handle, "A", "a1", "xy"), "WriteKeyData in place");
  char buf[8];
  uint16_t size = sizeof buf;
  ExpectIoFailed(ReadKeyData(s.handle, "A", "a1", buf, &size), "ReadKeyData");
  EXPECT_EQ(s.FileBytes(), before);
  // Releasing it is harmless: offset 0 means "no block" and is ignored.
  EXPECT_TRUE(DeleteKey(s.handle, "A", "a1"));
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 8, s.FileBytes().begin()));
}

// An empty value written over a block that lies far past the file: nothing is written
// there, and the file must not be stretched out to that offset either.
TEST_F(HostileTest, EmptyValueOverBlockPastTheFileDoesNotGrowIt) {
  Build();
  PatchU32(path, keyA1t + 20, 0xF0000000u);  // a1.dataOffset far past fileEnd, capacity 3
  Reopen();
  const size_t length = s.FileBytes().size();
  EXPECT_TRUE(WriteText(s.handle, "A", "a1", ""));
  EXPECT_EQ(s.FileBytes().size(), length);
  EXPECT_EQ(s.image.knownFileLength, length);
}

TEST_F(HostileTest, FreeBlockIntoTheHeaderIsNeverHandedOut) {
  BuildWithFreeList();
  Bytes b = ReadFileBytes(path);
  const ProfileHeader h = DecodeProfileHeader(b.data());
  PatchU32(path, h.firstFree + 4, 2);  // blockStart -> 2
  Reopen();
  Bytes before = s.FileBytes();
  ExpectIoFailed(AllocSpace(s.handle, 1) != 0, "AllocSpace");
  EXPECT_EQ(s.FileBytes(), before);
}

// A chain without a loop that holds more records than the file could: application records
// every 4 bytes (each overlapping the next four), 91 of them in a 400-byte file that has
// room for 20. The walk stops at the 21st with 4866 instead of following them all.
TEST_F(HostileTest, ChainLongerThanTheFileCouldHoldFails) {
  Bytes b(400, 0);
  ProfileHeader h;
  h.firstApp = 20;
  h.fileEnd = 400;
  EncodeProfileHeader(h, b.data());
  for (uint32_t at = 20; at < 380; at += 4) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>((at + 4) >> (8 * i));
  }
  path = Path("hostile");
  ASSERT_TRUE(s.OpenWith(path, b));
  AppRecord app;
  uint32_t at = 0;
  ExpectIoFailed(FindApp(s.handle, "zz", &app, &at), "FindApp");
  char buf[64];
  uint16_t size = sizeof buf;
  ExpectIoFailed(ListAppNames(s.handle, buf, &size), "ListAppNames");
  // The same chain cut to 20 records is walked to its end: not found, no code.
  b[20 + 19 * 4] = b[21 + 19 * 4] = 0;
  s.Close();
  ASSERT_TRUE(s.OpenWith(path, b));
  EXPECT_FALSE(FindApp(s.handle, "zz", &app, &at));
  EXPECT_EQ(Store().statusWord, PRF_OK);
}

TEST_F(HostileTest, HugeFileEndDoesNotWrapOffsets) {
  Build();
  PatchU32(path, 8, 0xFFFFFFF0u);
  Reopen();
  EXPECT_EQ(AllocSpace(s.handle, 100), 0u);
  EXPECT_EQ(Store().statusWord, PRF_FILE_IO_FAILED);
}

}  // namespace

}  // namespace profkit
