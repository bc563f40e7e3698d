// Golden files: small profiles after short sequences of writes and deletes, written out by
// hand from the format (header, records, names, values and descriptors field by field).
// These pin the exact placement the allocator chooses, which other readers rely on.
#include "tests/store/store_fixture.h"

namespace profkit {

namespace {

// Empty profile: signature, firstApp, fileEnd, freeBytes, firstFree.
const char* kEmpty = "FFFFFFFF 00000000 14000000 00000000 00000000";

// App/Key = "Val" written into an empty profile.
const char* kOneKey =
    "FFFFFFFF 14000000 4B000000 00000000 00000000"   // 0   header: firstApp 20, fileEnd 75
    "00000000 2C000000 00000000 0400 0400 28000000"  // 20  app: firstKey 44, name 4 @40
    "41707000"                                       // 40  "App\0"
    "00000000 00000000 0400 0400 44000000 0300 0300 48000000"  // 44 key: name @68, data 3 @72
    "4B657900"                                                 // 68  "Key\0"
    "56616C";                                                  // 72  "Val"

// Then App/K2 = "ab" and B/x = "1".
const char* kThreeKeys =
    "FFFFFFFF 14000000 99000000 00000000 00000000"             // 0   header: fileEnd 153
    "68000000 2C000000 00000000 0400 0400 28000000"            // 20  app App: nextApp 104
    "41707000"                                                 // 40
    "4B000000 00000000 0400 0400 44000000 0300 0300 48000000"  // 44 key Key: nextKey 75
    "4B657900"                                                 // 68
    "56616C"                                                   // 72
    "00000000 00000000 0300 0300 63000000 0200 0200 66000000"  // 75 key K2: name @99, data @102
    "4B3200"                                                   // 99  "K2\0"
    "6162"                                                     // 102 "ab"
    "00000000 7E000000 00000000 0200 0200 7C000000"            // 104 app B: firstKey 126, name @124
    "4200"                                                     // 124 "B\0"
    "00000000 00000000 0200 0200 96000000 0100 0100 98000000"  // 126 key x: name @150, data @152
    "7800"                                                     // 150 "x\0"
    "31";                                                      // 152 "1"

class GoldenTest : public StoreTest {
 protected:
  void Expect(const char* hex) {
    Bytes want = HexBytes(hex);
    Bytes got = s.FileBytes();
    EXPECT_EQ(ToHex(got), ToHex(want));
    EXPECT_TRUE(s.ImageMatchesFile());
    CheckReport report = CheckProfileBytes(got.data(), got.size());
    EXPECT_TRUE(report.sound()) << (report.problems.empty() ? "" : report.problems[0].message);
  }
  void WriteThree() {
    ASSERT_TRUE(WriteText(s.handle, "App", "Key", "Val"));
    ASSERT_TRUE(WriteText(s.handle, "App", "K2", "ab"));
    ASSERT_TRUE(WriteText(s.handle, "B", "x", "1"));
  }
  OpenStore s;
};

TEST_F(GoldenTest, NewProfileIsTheTwentyByteHeader) {
  ASSERT_TRUE(s.Open(Path("golden")));
  Expect(kEmpty);
  EXPECT_EQ(s.image.imageLength, 20u);
  EXPECT_EQ(s.image.knownFileLength, 20u);
}

TEST_F(GoldenTest, KeyIntoEmptyProfile) {
  ASSERT_TRUE(s.Open(Path("golden")));
  ASSERT_TRUE(WriteText(s.handle, "App", "Key", "Val"));
  Expect(kOneKey);
}

TEST_F(GoldenTest, SecondKeyAndSecondApplication) {
  ASSERT_TRUE(s.Open(Path("golden")));
  WriteThree();
  Expect(kThreeKeys);
}

TEST_F(GoldenTest, ValueRewrittenShorterThenLonger) {
  ASSERT_TRUE(s.Open(Path("golden")));
  ASSERT_TRUE(WriteText(s.handle, "App", "Key", "Val"));
  // Shorter: in place, capacity kept at 3, the old third byte stays behind.
  ASSERT_TRUE(WriteText(s.handle, "App", "Key", "VA"));
  Expect(
      "FFFFFFFF 14000000 4B000000 00000000 00000000"
      "00000000 2C000000 00000000 0400 0400 28000000"
      "41707000"
      "00000000 00000000 0400 0400 44000000 0300 0200 48000000"  // dataLength 2
      "4B657900"
      "56416C");
  // Longer: the 3-byte block ends the file, so releasing it shortens the file to 72; the
  // new 6-byte block is then taken at the end again.
  ASSERT_TRUE(WriteText(s.handle, "App", "Key", "Value!"));
  Expect(
      "FFFFFFFF 14000000 4E000000 00000000 00000000"  // fileEnd 78
      "00000000 2C000000 00000000 0400 0400 28000000"
      "41707000"
      "00000000 00000000 0400 0400 44000000 0600 0600 48000000"  // data 6 @72
      "4B657900"
      "56616C75 6521");
}

TEST_F(GoldenTest, KeyDeletedFromTheMiddle) {
  ASSERT_TRUE(s.Open(Path("golden")));
  WriteThree();
  ASSERT_TRUE(DeleteKey(s.handle, "App", "Key"));
  // Name (68, 4) gets a descriptor at the end of the file (153); the value (72, 3) merges
  // behind it, the record (44, 24) in front: one free block 44..74.
  Expect(
      "FFFFFFFF 14000000 A6000000 1F000000 99000000"   // fileEnd 166, freeBytes 31, firstFree 153
      "68000000 4B000000 00000000 0400 0400 28000000"  // App: firstKey now 75
      "41707000"
      "4B000000 00000000 0400 0400 44000000 0300 0300 48000000"  // free bytes, as left
      "4B657900"
      "56616C"
      "00000000 00000000 0300 0300 63000000 0200 0200 66000000"
      "4B3200"
      "6162"
      "00000000 7E000000 00000000 0200 0200 7C000000"
      "4200"
      "00000000 00000000 0200 0200 96000000 0100 0100 98000000"
      "7800"
      "31"
      "00000000 2C000000 1F000000 00");  // 153 descriptor: block 44, 31 bytes
}

TEST_F(GoldenTest, LastKeyOfAnApplicationDeleted) {
  ASSERT_TRUE(s.Open(Path("golden")));
  WriteThree();
  ASSERT_TRUE(DeleteKey(s.handle, "App", "Key"));
  ASSERT_TRUE(DeleteKey(s.handle, "B", "x"));
  // x's name (150, 2) lies above every free block: a second descriptor at the end (166).
  // Its value, its record, B's name and B's record then merge into that block from above
  // and below, leaving one free block 104..152. App's nextApp is cleared.
  Expect(
      "FFFFFFFF 14000000 B3000000 50000000 99000000"   // fileEnd 179, freeBytes 80
      "00000000 4B000000 00000000 0400 0400 28000000"  // App: nextApp 0
      "41707000"
      "4B000000 00000000 0400 0400 44000000 0300 0300 48000000"
      "4B657900"
      "56616C"
      "00000000 00000000 0300 0300 63000000 0200 0200 66000000"
      "4B3200"
      "6162"
      "00000000 7E000000 00000000 0200 0200 7C000000"
      "4200"
      "00000000 00000000 0200 0200 96000000 0100 0100 98000000"
      "7800"
      "31"
      "A6000000 2C000000 1F000000 00"    // 153: block 44, 31 bytes, next 166
      "00000000 68000000 31000000 00");  // 166: block 104, 49 bytes
  char buf[64];
  uint16_t size = sizeof buf;
  ASSERT_TRUE(ListAppNames(s.handle, buf, &size));
  EXPECT_EQ(SplitList(buf, size), std::vector<std::string>{"App"});
}

TEST_F(GoldenTest, FreedSpaceIsReusedFirstFit) {
  ASSERT_TRUE(s.Open(Path("golden")));
  WriteThree();
  ASSERT_TRUE(DeleteKey(s.handle, "App", "Key"));
  // A new key K3 = "z" under App: record (24) and name (3) and value (1) are cut from the
  // front of the free block 44..74, which keeps 3 bytes at 72.
  ASSERT_TRUE(WriteText(s.handle, "App", "K3", "z"));
  Expect(
      "FFFFFFFF 14000000 A6000000 03000000 99000000"  // freeBytes 3
      "68000000 4B000000 00000000 0400 0400 28000000"
      "41707000"
      "00000000 00000000 0300 0300 44000000 0100 0100 47000000"  // 44 K3: name @68, data @71
      "4B3300"                                                   // 68 "K3\0"
      "7A"                                                       // 71 "z"
      "56616C"                                                   // 72 still free
      "2C000000 00000000 0300 0300 63000000 0200 0200 66000000"  // K2: nextKey 44
      "4B3200"
      "6162"
      "00000000 7E000000 00000000 0200 0200 7C000000"
      "4200"
      "00000000 00000000 0200 0200 96000000 0100 0100 98000000"
      "7800"
      "31"
      "00000000 48000000 03000000 00");  // block 72, 3 bytes
}

}  // namespace

}  // namespace profkit
