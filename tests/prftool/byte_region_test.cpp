// What diff --bytes says an offset holds: every kind of region of a small hand-made
// profile, then damaged links that must not be followed; and map's ranges where chains run
// into one another.
#include "access/byte_region.h"

#include <gtest/gtest.h>

#include <string>

#include "access/heap_map.h"
#include "prftool/views/diff_format.h"
#include "profile_image.h"

namespace profkit {

namespace {

using namespace std::string_literals;

struct Sample {
  ProfileImage image;
  uint32_t app, key, appName, keyName, value, desc, block;
  Sample() {
    image = BuildImage({{"Desktop", {{"Wallpaper", "C:\\BLUE.BMP\0"s}}}});
    AddFreeBlock(&image, 10);
    app = image.layout.apps[0];
    key = image.layout.keys[0][0];
    appName = GetU32(image.bytes, app + 16);
    keyName = GetU32(image.bytes, key + 12);
    value = GetU32(image.bytes, key + 20);
    desc = image.layout.free[0];
    block = GetU32(image.bytes, desc + 4);
  }
  std::string At(uint32_t offset) const { return DescribeOffset(image.bytes, offset); }
};

TEST(DescribeOffset, NamesEveryKindOfRegion) {
  const Sample s;
  const std::string keyText = "key \"Wallpaper\" of application \"Desktop\"";
  const struct {
    uint64_t offset;
    std::string expected;
  } cases[] = {
      {0, "header, field signature (offset 0 of 20)"},
      {19, "header, field firstFree (offset 19 of 20)"},
      {s.app + 5, "application record at " + std::to_string(s.app) +
                      " (application \"Desktop\"), field firstKey (offset 5 of 20)"},
      {s.appName + 2,
       "name of application \"Desktop\" (byte 2 of 8 at " + std::to_string(s.appName) + ")"},
      {s.key + 18, "key record at " + std::to_string(s.key) + " (" + keyText +
                       "), field dataLength (offset 18 of 24)"},
      {s.keyName, "name of " + keyText + " (byte 0 of 10 at " + std::to_string(s.keyName) + ")"},
      {s.value + 11, "value of " + keyText + " (byte 11 of 12 at " + std::to_string(s.value) + ")"},
      {s.desc + 12,
       "free-block descriptor at " + std::to_string(s.desc) + ", field isEmpty (offset 12 of 13)"},
      {s.block + 3, "free block (byte 3 of 10 at " + std::to_string(s.block) + ")"},
      {s.image.bytes.size(),
       "past the end of the file (" + std::to_string(s.image.bytes.size()) + " bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(s.At(static_cast<uint32_t>(c.offset)), c.expected);
}

TEST(DescribeOffset, UnusedAndUnownedBytes) {
  Sample s;
  SetU16(&s.image.bytes, s.key + 18, 4);  // dataLength 4 of capacity 12
  EXPECT_EQ(s.At(s.value + 6),
            "unused end of the value block of key \"Wallpaper\" of application "
            "\"Desktop\" (byte 2 of 8 at " +
                std::to_string(s.value + 4) + ")");
  SetU16(&s.image.bytes, s.key + 16, 4);  // capacity 4 too: the rest belongs to nothing
  EXPECT_EQ(s.At(s.value + 6), "bytes that belong to no record, name, value or free block");
  s.image.bytes += "tail";
  EXPECT_EQ(s.At(static_cast<uint32_t>(s.image.bytes.size() - 1)),
            "past fileEnd (" + std::to_string(s.image.bytes.size() - 4) +
                "), bytes the format does not use");
}

TEST(DescribeOffset, DamagedLinksAreNotFollowed) {
  Sample s;
  SetU32(&s.image.bytes, s.key, s.key);    // the key chain loops on itself
  SetU32(&s.image.bytes, s.desc, s.desc);  // so does the free list
  EXPECT_EQ(s.At(s.block + 1), "free block (byte 1 of 10 at " + std::to_string(s.block) + ")");
  SetU32(&s.image.bytes, 4, 0xFFFFFFF0u);  // firstApp far outside the file
  SetU32(&s.image.bytes, 16, 3);           // firstFree inside the header
  EXPECT_EQ(s.At(s.app), "bytes that belong to no record, name, value or free block");
}

// Where two chains reach one record, or a chain comes back to its own, each record is
// claimed once, by the chain that reached it first; the ranges still tile the file.
TEST(MapHeap, ARecordTwoChainsReachIsClaimedOnce) {
  const ProfileImage base = BuildImage({{"Desktop", {{"Wallpaper", "C:\\BLUE.BMP\0"s}}},
                                        {"Colors", {{"Window", "255 255 255\0"s}}}});
  const uint32_t desktop = base.layout.apps[0], colors = base.layout.apps[1];
  const uint32_t wallpaper = base.layout.keys[0][0], window = base.layout.keys[1][0];
  struct Case {
    const char* what;
    uint32_t field, link;  // the link stored at field
    uint32_t at;           // a record offset the map must name
    HeapKind kind;         // as
    const char* owner;     // by
    size_t records;        // application and key ranges in all
  } cases[] = {
      {"key chain onto the next application", wallpaper, colors, colors, HeapKind::kKey,
       "key ? of \"Desktop\"", 3},
      {"key chain into the next application's", wallpaper, window, window, HeapKind::kKey,
       "key \"Window\" of \"Desktop\"", 4},
      {"application chain back to itself", colors, desktop, colors, HeapKind::kApplication,
       "application \"Colors\"", 4},
      {"key chain back to itself", wallpaper, wallpaper, wallpaper, HeapKind::kKey,
       "key \"Wallpaper\" of \"Desktop\"", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileImage image = base;
    SetU32(&image.bytes, c.field, c.link);
    const std::vector<HeapRange> ranges = MapHeap(image.bytes);
    uint32_t covered = 0;
    size_t records = 0;
    const HeapRange* named = nullptr;
    for (const HeapRange& r : ranges) {
      EXPECT_EQ(r.start, covered);
      covered = r.end;
      if (r.kind == HeapKind::kApplication || r.kind == HeapKind::kKey) ++records;
      if (r.start == c.at) named = &r;
    }
    EXPECT_EQ(covered, image.bytes.size());
    EXPECT_EQ(records, c.records);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->kind, c.kind);
    EXPECT_EQ(named->owner, c.owner);
  }
}

TEST(CompareProfileBytes, FirstDifferenceOrWhereOneEnds) {
  const Sample s;
  EXPECT_TRUE(CompareProfileBytes(s.image.bytes, s.image.bytes).identical);
  std::string other = s.image.bytes;
  other[s.value + 3] = 'X';
  ByteComparison c = CompareProfileBytes(s.image.bytes, other);
  EXPECT_FALSE(c.identical);
  EXPECT_EQ(c.offset, s.value + 3);
  EXPECT_EQ(c.inA, c.inB);
  c = CompareProfileBytes(s.image.bytes, s.image.bytes.substr(0, 30));
  EXPECT_EQ(c.offset, 30u);
  EXPECT_EQ(c.inB, "past the end of the file (30 bytes)");
}

}  // namespace

}  // namespace profkit
