// National-language information and the double-byte-aware text helpers, each as a table run
// over a single-byte info and infos with lead-byte ranges.
#include "common/nls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/env_guard.h"

namespace profkit {

namespace {

using namespace std::string_literals;  // "...\0..."s keeps embedded NULs

enum class Page { kSingle, kRange81, k932 };

NlsInfo MakeInfo(Page page) {
  NlsInfo info;
  info.codePage = 850;
  if (page == Page::kRange81) {
    const uint8_t ranges[6] = {0x81, 0x9F, 0, 0, 0, 0};
    std::memcpy(info.leadRanges, ranges, 6);
    info.codePage = 0;  // built by hand: no real page behind it
  } else if (page == Page::k932) {
    const uint8_t ranges[6] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0};
    std::memcpy(info.leadRanges, ranges, 6);
    info.codePage = 932;
  }
  info.doubleByte = static_cast<uint16_t>(info.leadRanges[0] | (info.leadRanges[1] << 8));
  return info;
}

const char* PageName(Page page) {
  switch (page) {
    case Page::kSingle:
      return "single-byte";
    case Page::kRange81:
      return "0x81-0x9F";
    case Page::k932:
      return "932";
  }
  return "?";
}

// --- InitNls -----------------------------------------------------------------------------

struct InitCase {
  const char* env;  // ZEL_CODEPAGE, nullptr = unset
  uint16_t country;
  uint16_t codePage;  // argument
  uint16_t wantPage;
  uint8_t wantRanges[6];
};

const InitCase kInitCases[] = {
    {nullptr, 0, 0, 850, {0, 0, 0, 0, 0, 0}},
    {"437", 0, 0, 437, {0, 0, 0, 0, 0, 0}},
    {"932", 0, 0, 932, {0x81, 0x9F, 0xE0, 0xFC, 0, 0}},
    {"936", 0, 0, 936, {0x81, 0xFE, 0, 0, 0, 0}},
    {"0", 0, 0, 850, {0, 0, 0, 0, 0, 0}},       // the host reports no page: 850
    {"932", 49, 850, 850, {0, 0, 0, 0, 0, 0}},  // a page given wins over the process page
    {nullptr, 81, 932, 932, {0x81, 0x9F, 0xE0, 0xFC, 0, 0}},
    // The host's list for 954 has three ranges: it does not fit, the info stays single-byte.
    {"954", 0, 0, 954, {0, 0, 0, 0, 0, 0}},
    {nullptr, 0, 954, 954, {0, 0, 0, 0, 0, 0}},
};

TEST(InitNlsTest, FillsPageRangesAndFlag) {
  for (const auto& c : kInitCases) {
    SCOPED_TRACE(testing::Message()
                 << "env " << (c.env ? c.env : "(unset)") << " page " << c.codePage);
    EnvGuard env("ZEL_CODEPAGE", c.env);
    NlsInfo info;
    std::memset(info.leadRanges, 0xEE, sizeof info.leadRanges);
    info.doubleByte = 0xEEEE;
    InitNls(c.country, c.codePage, &info);
    EXPECT_EQ(info.country, c.country);
    EXPECT_EQ(info.codePage, c.wantPage);
    EXPECT_EQ(0, std::memcmp(info.leadRanges, c.wantRanges, 6));
    EXPECT_EQ(info.doubleByte, c.wantRanges[0] | (c.wantRanges[1] << 8));
  }
}

// --- IsLeadByte ----------------------------------------------------------------------------

TEST(IsLeadByteTest, BoundsOfEveryRangeAreInclusive) {
  struct Case {
    Page page;
    uint8_t byte;
    bool lead;
  };
  const Case cases[] = {
      {Page::kSingle, 0x81, false},  {Page::kSingle, 0x00, false},  {Page::kRange81, 0x80, false},
      {Page::kRange81, 0x81, true},  {Page::kRange81, 0x9F, true},  {Page::kRange81, 0xA0, false},
      {Page::kRange81, 0xE0, false}, {Page::kRange81, 0x00, false}, {Page::k932, 0xDF, false},
      {Page::k932, 0xE0, true},      {Page::k932, 0xFC, true},      {Page::k932, 0xFD, false},
      {Page::k932, 0x5C, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsLeadByte(MakeInfo(c.page), c.byte), c.lead)
        << PageName(c.page) << " byte " << int{c.byte};
  }
}

// --- CopyChars -------------------------------------------------------------------------------

struct CopyCase {
  Page page;
  std::string source;  // the bytes the source buffer holds
  size_t count;
  std::string stored;  // exactly the bytes written at the start of the destination
};

const CopyCase kCopyCases[] = {
    // Single-byte: plain bounded copies, a NUL only when it fits.
    {Page::kSingle, "abc\0"s, 10, "abc\0"s},
    {Page::kSingle, "abc\0"s, 4, "abc\0"s},
    {Page::kSingle, "abc\0"s, 2, "ab"},
    {Page::kSingle, "\x81\x5C\0"s, 1, "\x81"},
    {Page::kSingle, "abc\0"s, 0, ""},
    // With 0x81-0x9F: a lead byte with one byte of room left becomes a NUL.
    {Page::kRange81, "\x81\x5C\0"s, 1, "\0"s},
    {Page::kRange81, "\x81\x5C\0"s, 2, "\x81\x5C"},
    {Page::kRange81, "\x81\x5C\0"s, 3, "\x81\x5C\0"s},
    {Page::kRange81, "a\x81\x5C\0"s, 2, "a\0"s},
    {Page::kRange81, "\x81\x5C\x9F\x41\0"s, 3, "\x81\x5C\0"s},
    {Page::kRange81, "\xE0\x5C\0"s, 1, "\xE0"},  // 0xE0 is no lead byte here
    // A lead byte right before the NUL: the pair is copied and the copy ends at the NUL.
    {Page::kRange81, "\x81\0ZZ"s, 10, "\x81\0"s},
    {Page::kRange81, "abc\0"s, 0, ""},
    {Page::k932, "\xE0\x41\0"s, 1, "\0"s},
    {Page::k932, "x\xE0\x41y\0"s, 4, "x\xE0\x41y"},
};

TEST(CopyCharsTest, NeverSplitsACharacter) {
  for (const auto& c : kCopyCases) {
    SCOPED_TRACE(testing::Message() << PageName(c.page) << " count " << c.count << " source "
                                    << testing::PrintToString(c.source));
    char destination[16];
    std::memset(destination, 0x7E, sizeof destination);
    CopyChars(MakeInfo(c.page), destination, c.source.data(), c.count);
    EXPECT_EQ(std::string(destination, c.stored.size()), c.stored);
    for (size_t i = c.stored.size(); i < sizeof destination; ++i) {
      EXPECT_EQ(destination[i], 0x7E) << "byte " << i << " written";
    }
  }
}

TEST(CopyCharsTest, CodePageFormBuildsTheInfo) {
  struct Case {
    const char* env;
    uint16_t page;
    std::string stored;  // copying "\x81\x5C" with count 1
  };
  const Case cases[] = {
      {nullptr, 932, "\0"s}, {nullptr, 850, "\x81"}, {nullptr, 954, "\x81"},
      {"932", 0, "\0"s},     {"850", 0, "\x81"},     {nullptr, 0, "\x81"},
  };
  for (const auto& c : cases) {
    EnvGuard env("ZEL_CODEPAGE", c.env);
    char destination[4] = {0x7E, 0x7E, 0x7E, 0x7E};
    CopyChars(c.page, destination, "\x81\x5C", 1);
    EXPECT_EQ(std::string(destination, 1), c.stored) << "page " << c.page;
    EXPECT_EQ(destination[1], 0x7E);
  }
}

// --- PrevChar --------------------------------------------------------------------------------

struct PrevCase {
  Page page;
  std::string text;
  size_t position;
  size_t start;  // where the character before position begins
};

const PrevCase kPrevCases[] = {
    {Page::kSingle, "abc", 3, 2},
    {Page::kSingle, "abc", 1, 0},
    {Page::kSingle, "\x81\x5C", 2, 1},
    {Page::kRange81, "\x81\x5C", 2, 0},  // the end of the two-byte text: its start
    {Page::kRange81, "\x81\x5C", 1, 0},
    {Page::kRange81, "a\x81\x5C", 3, 1},
    {Page::kRange81,
     "\x81\x5C"
     "b",
     3, 2},
    {Page::kRange81, "\x5C\x81", 2, 1},      // a lone lead byte at the end
    {Page::kRange81, "\x81\x81\x81", 2, 0},  // the second 0x81 is a trail byte
    {Page::kRange81, "\x81\x81\x81", 3, 2},
    {Page::kRange81, "ab", 2, 1},
    {Page::k932, "\xE0\x41\xE0\x41", 4, 2},
};

TEST(PrevCharTest, StepsBackOneWholeCharacter) {
  for (const auto& c : kPrevCases) {
    const char* text = c.text.c_str();
    EXPECT_EQ(PrevChar(MakeInfo(c.page), text, text + c.position), text + c.start)
        << PageName(c.page) << " " << testing::PrintToString(c.text) << " at " << c.position;
  }
}

// --- FindChar --------------------------------------------------------------------------------

struct FindCase {
  Page page;
  std::string text;
  char byte;
  int at;  // -1: none
};

const FindCase kFindCases[] = {
    {Page::kSingle, "a\\b", '\\', 1},
    {Page::kSingle, "abc", 'z', -1},
    {Page::kSingle, "abc", '\0', -1},
    {Page::kSingle, "\x81\x5C", '\\', 1},
    {Page::kSingle, "a.b.c", '.', 1},
    {Page::kRange81, "\x81\x5C", '\\', -1},  // the backslash is a trail byte
    {Page::kRange81, "\x81\x5C\\", '\\', 2},
    {Page::kRange81,
     "\x81\x5C"
     "a\\",
     '\\', 3},
    {Page::kRange81, "a\x81\x41", 'A', -1},
    {Page::kRange81, "\x81", 'x', -1},  // a lead byte right before the NUL ends the search
    {Page::kRange81, "\xE0\x5C", '\\', 1},
    {Page::kRange81, "abc", '\0', -1},
    {Page::k932, "\xE0\x5C\x81\x5C\\", '\\', 4},
};

TEST(FindCharTest, SkipsTrailBytes) {
  for (const auto& c : kFindCases) {
    const char* text = c.text.c_str();
    const char* found = FindChar(MakeInfo(c.page), text, c.byte);
    EXPECT_EQ(found, c.at < 0 ? nullptr : text + c.at)
        << PageName(c.page) << " " << testing::PrintToString(c.text) << " for "
        << int{static_cast<uint8_t>(c.byte)};
  }
}

}  // namespace

}  // namespace profkit
