// The structural checker: silent on sound files (also on files with another writer's
// padding bytes, which it only counts), and on each kind of corruption a problem at the
// offset concerned.
#include "tests/store/store_fixture.h"

namespace profkit {

namespace {

// Offsets of the sound file built below (golden layout of App/Key, App/K2, B/x).
//   20 app App (nextApp @20, firstKey @24, name 40), 44 key Key (name 68, value 72),
//   75 key K2 (name 99, value 102), 104 app B (name 124), 126 key x (name 150, value 152).
Bytes SoundFile(const std::string& path, bool withFreeList) {
  OpenStore s;
  EXPECT_TRUE(s.Open(path));
  EXPECT_TRUE(WriteText(s.handle, "App", "Key", "Val"));
  EXPECT_TRUE(WriteText(s.handle, "App", "K2", "ab"));
  EXPECT_TRUE(WriteText(s.handle, "B", "x", "1"));
  if (withFreeList) {
    EXPECT_TRUE(DeleteKey(s.handle, "App", "Key"));  // free 44..74, descriptor at 153
  }
  s.Close();
  Bytes b = ReadFileBytes(path);
  std::remove(path.c_str());
  return b;
}

void Put32(Bytes& b, uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(Bytes& b, uint32_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

struct Corruption {
  const char* name;
  void (*apply)(Bytes&);
  uint32_t offset;     // where the problem must be reported
  const char* phrase;  // part of its message
};

const Corruption kCorruptions[] = {
    {"AppChainLoop", [](Bytes& b) { Put32(b, 104, 20); }, 104,
     "loops back in the application chain"},
    {"KeyChainLoop", [](Bytes& b) { Put32(b, 75, 44); }, 75, "loops back in the key chain"},
    {"KeyChainJoinsAnother", [](Bytes& b) { Put32(b, 126, 44); }, 126, "joins the key chain"},
    {"FirstAppIntoHeader", [](Bytes& b) { Put32(b, 4, 8); }, 4, "points into the header"},
    {"NextKeyPastEnd", [](Bytes& b) { Put32(b, 44, 150); }, 44, "reaches past fileEnd"},
    {"ValuePastEnd", [](Bytes& b) { Put32(b, 126 + 20, 152 + 5); }, 146, "reaches past fileEnd"},
    {"EmptyValueOffsetPastEnd",
     [](Bytes& b) {
       Put16(b, 126 + 16, 0);
       Put16(b, 126 + 18, 0);
       Put32(b, 126 + 20, 5000);
     },
     146, "is not below fileEnd"},
    {"EmptyValueOffsetIntoHeader",
     [](Bytes& b) {
       Put16(b, 126 + 16, 0);
       Put16(b, 126 + 18, 0);
       Put32(b, 126 + 20, 12);
     },
     146, "points into the header"},
    {"NameIntoHeader", [](Bytes& b) { Put32(b, 20 + 16, 3); }, 36, "points into the header"},
    {"OverlappingValue", [](Bytes& b) { Put32(b, 75 + 20, 72); }, 72, "overlaps"},
    {"NameWithoutNul",
     [](Bytes& b) {
       b[42] = 'p';
       b[43] = 'X';
     },
     40, "does not end in NUL"},
    {"CapacityNotLength", [](Bytes& b) { Put16(b, 44 + 8, 5); }, 52, "differs from name length"},
    {"DataLengthAboveCapacity", [](Bytes& b) { Put16(b, 44 + 18, 4); }, 60, "exceeds dataCapacity"},
    {"FileEndNotLength", [](Bytes& b) { b.push_back(0); }, 8, "differs from the file length"},
    {"Truncated", [](Bytes& b) { b.resize(140); }, 8, "differs from the file length"},
    {"BadSignature", [](Bytes& b) { b[0] = 0; }, 0, "signature"},
};

class CheckCorruptionTest : public StoreTest, public testing::WithParamInterface<Corruption> {};

TEST_P(CheckCorruptionTest, ReportsTheProblemWithItsOffset) {
  const Corruption& c = GetParam();
  Bytes b = SoundFile(Path("check"), false);
  ASSERT_TRUE(CheckProfileBytes(b.data(), b.size()).sound());
  c.apply(b);
  CheckReport r = CheckProfileBytes(b.data(), b.size());
  ASSERT_FALSE(r.sound());
  bool found = false;
  for (const auto& p : r.problems) {
    if (p.offset == c.offset && p.message.find(c.phrase) != std::string::npos) found = true;
  }
  std::string all;
  for (const auto& p : r.problems) all += std::to_string(p.offset) + ": " + p.message + "\n";
  EXPECT_TRUE(found) << all;
}

INSTANTIATE_TEST_SUITE_P(Table, CheckCorruptionTest, testing::ValuesIn(kCorruptions),
                         [](const testing::TestParamInfo<Corruption>& i) { return i.param.name; });

TEST_F(StoreTest, CheckerFindsFreeListProblems) {
  Bytes b = SoundFile(Path("check"), true);
  CheckReport r = CheckProfileBytes(b.data(), b.size());
  ASSERT_TRUE(r.sound()) << r.problems[0].message;
  ASSERT_GE(r.descriptors, 1u);
  const ProfileHeader h = DecodeProfileHeader(b.data());

  Bytes wrongSum = b;
  Put32(wrongSum, 12, h.freeBytes + 1);
  r = CheckProfileBytes(wrongSum.data(), wrongSum.size());
  ASSERT_FALSE(r.problems.empty());
  EXPECT_EQ(r.problems[0].offset, 12u);

  Bytes loop = b;
  Put32(loop, h.firstFree, h.firstFree);
  r = CheckProfileBytes(loop.data(), loop.size());
  ASSERT_FALSE(r.problems.empty());
  EXPECT_NE(r.problems[0].message.find("loops back in the free list"), std::string::npos);

  // Two descriptors out of order: a second descriptor below the first one's block.
  Bytes unsorted = b;
  const FreeDescriptor first = DecodeFreeDescriptor(b.data() + h.firstFree);
  const uint32_t extra = static_cast<uint32_t>(unsorted.size());
  unsorted.resize(extra + 13 + 4);
  EncodeFreeDescriptor({0, extra + 13, 4, 0}, unsorted.data() + extra);  // block above
  FreeDescriptor f = first;
  f.nextFree = extra;
  EncodeFreeDescriptor(f, unsorted.data() + h.firstFree);
  Put32(unsorted, 8, extra + 17);
  Put32(unsorted, 12, h.freeBytes + 4);
  ASSERT_TRUE(CheckProfileBytes(unsorted.data(), unsorted.size()).sound());
  // Now swap the order: the higher block first.
  Put32(unsorted, 16, extra);
  EncodeFreeDescriptor({h.firstFree, extra + 13, 4, 0}, unsorted.data() + extra);
  f.nextFree = 0;
  EncodeFreeDescriptor(f, unsorted.data() + h.firstFree);
  r = CheckProfileBytes(unsorted.data(), unsorted.size());
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0].offset, h.firstFree + 4);
  EXPECT_NE(r.problems[0].message.find("not above"), std::string::npos);
}

// Another writer lays records out one after the other with one zero byte after every name,
// counted nowhere: sound, and the padding shows as bytes owned by nothing.
TEST_F(StoreTest, PaddingAfterNamesIsInformationNotAProblem) {
  Bytes b = HexBytes(
      "FFFFFFFF 14000000 49000000 00000000 00000000"             // fileEnd 73
      "00000000 2A000000 00000000 0200 0200 28000000"            // 20 app: firstKey 42, name @40
      "4100 00"                                                  // 40 "A\0" + padding
      "00000000 00000000 0200 0200 42000000 0400 0400 45000000"  // 43 key: name @66, value @69
      "6B00 00"                                                  // 67 "k\0" + padding
      "76616C00");                                               // 70 value
  // Fix up the offsets written above for the exact layout: key record at 43.
  Put32(b, 24, 43);
  Put32(b, 43 + 12, 67);
  Put32(b, 43 + 20, 70);
  Put16(b, 43 + 16, 3);
  Put16(b, 43 + 18, 3);
  Put32(b, 8, static_cast<uint32_t>(b.size()));
  CheckReport r = CheckProfileBytes(b.data(), b.size());
  EXPECT_TRUE(r.sound()) << (r.problems.empty() ? "" : r.problems[0].message);
  EXPECT_EQ(r.unownedBytes, 3u);  // two padding bytes and the value's trailing byte
  EXPECT_EQ(r.applications, 1u);
  EXPECT_EQ(r.keys, 1u);
}

TEST_F(StoreTest, CheckerOnTooShortFile) {
  Bytes b = HexBytes("FFFFFFFF 00000000");
  CheckReport r = CheckProfileBytes(b.data(), b.size());
  EXPECT_FALSE(r.readable);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(CheckProfileBytes(nullptr, 0).readable, false);
}

}  // namespace

}  // namespace profkit
