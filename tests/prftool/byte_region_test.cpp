// What diff --bytes says an offset holds: every kind of region of a small hand-made
// profile, then damaged links that must not be followed.
#include "prftool/byte_region.h"

#include <gtest/gtest.h>

#include <string>

#include "prftool/diff_format.h"
#include "profile_image.h"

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
