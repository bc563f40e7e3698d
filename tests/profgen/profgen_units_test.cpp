// PROFGEN's small units: the message table and its lookup, and the release class of a host
// version number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "profgen/messages.h"
#include "profgen/version_gate.h"

namespace profkit {

namespace {

TEST(MessagesTest, SevenTextsByNumber) {
  const char* const texts[] = {
      "PROFGEN.EXE - Successful completion",
      "PROFGEN.EXE - Error in INI file",
      "PROFGEN.EXE - Error in RC file",
      "PROFGEN.EXE - Error in update file",
      "PROFGEN.EXE - Error when allocating memory",
      "PROFGEN.EXE - Error - invalid parameters",
      "PROFGEN.EXE - Error - wrong OS version",
  };
  for (int n = 0; n < 7; ++n) EXPECT_STREQ(MessageText(n), texts[n]) << n;
  // A number outside 0 to 6, negative ones included, gives an empty string rather than a null
  // pointer, which EXPECT_STREQ would tell apart from "".
  for (int n : {-1, 7, 15, 16, 1000}) EXPECT_STREQ(MessageText(n), "") << n;
}

TEST(MessagesTest, LookupCutsToTheBuffer) {
  struct Case {
    int number;
    size_t size;
    const char* want;
  };
  // The size counts the NUL, so at most size - 1 characters are kept: message 5 has 40 characters,
  // fits in 41 bytes and loses its final "s" in 40. An unknown number such as 9 still leaves a
  // terminated empty string.
  const Case cases[] = {
      {5, 100, "PROFGEN.EXE - Error - invalid parameters"},
      {5, 41, "PROFGEN.EXE - Error - invalid parameters"},  // 40 characters and the NUL
      {5, 40, "PROFGEN.EXE - Error - invalid parameter"},
      {0, 8, "PROFGEN"},
      {0, 1, ""},
      {9, 10, ""},
  };
  for (const auto& c : cases) {
    char buffer[128];
    // The fill makes a stray write visible; 128 bytes exceed the largest size passed, so the byte
    // checked after the NUL exists in each case.
    std::memset(buffer, 'z', sizeof buffer);
    LookupMessage(c.number, buffer, c.size);
    EXPECT_STREQ(buffer, c.want) << c.number << " size " << c.size;
    EXPECT_EQ(buffer[std::strlen(c.want) + 1], 'z');  // nothing written past the NUL
  }
  // Size 0 leaves no room even for the NUL, so the one byte must keep its value.
  char untouched = 'z';
  LookupMessage(0, &untouched, 0);
  EXPECT_EQ(untouched, 'z');
}

TEST(VersionGateTest, ReleaseClassOfVersionNumbers) {
  struct Case {
    uint16_t version;
    ReleaseClass release;
    const char* stamp;
  };
  // The cases sit on both sides of each class boundary. A version is major * 256 + minor, and its
  // quotient by 10 picks the class: 5129 (20.9) gives 512, 5130 (20.10) gives 513, 5140 gives 514
  // and so no class. 0x1450 is 5200, or 20.80.
  const Case cases[] = {
      {5119, ReleaseClass::kNone, nullptr},    {5120, ReleaseClass::kRelease20, "2.0"},
      {5129, ReleaseClass::kRelease20, "2.0"}, {5130, ReleaseClass::kRelease21, "2.1"},
      {5139, ReleaseClass::kRelease21, "2.1"}, {5140, ReleaseClass::kNone, nullptr},
      {0x1450, ReleaseClass::kNone, nullptr},  {0, ReleaseClass::kNone, nullptr},
      {65535, ReleaseClass::kNone, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReleaseClassOf(c.version), c.release) << c.version;
    // kNone has a null stamp, not an empty one.
    const char* stamp = ReleaseStamp(ReleaseClassOf(c.version));
    if (c.stamp == nullptr) {
      EXPECT_EQ(stamp, nullptr) << c.version;
    } else {
      EXPECT_STREQ(stamp, c.stamp) << c.version;
    }
  }
}

}  // namespace

}  // namespace profkit
