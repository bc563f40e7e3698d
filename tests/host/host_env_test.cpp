// Emulated host settings: the version number, the code page and its double-byte ranges.
#include "host/host_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/env_guard.h"

namespace profkit {

namespace {

// One row of the version table: a value for the environment variable and the number the host must
// then report.
struct VersionCase {
  const char* text;  // nullptr: unset
  uint16_t version;
};

// The major number sits in the high byte and the minor in the low one: 20 is 0x14 and 10 is 0x0A.
constexpr uint16_t kDefault = 0x140A;  // 20.10

// A dotted text packs each part into one byte, so "30.255" gives 0x1EFF while "20.256" falls back
// to the default. The minor part is a plain number, not a fraction: "20.1" is 0x1401, not 20.10. A
// text without a dot is the whole 16-bit value, 5130 being 0x140A again, and "0" counts as a
// value, not as unset.
const VersionCase kVersionCases[] = {
    {nullptr, kDefault},   {"", kDefault},
    {"20.10", 0x140A},     {"20.00", 0x1400},
    {"20.0", 0x1400},      {"20.80", 0x1450},
    {"20.1", 0x1401},      {"30.255", 0x1EFF},
    {"5130", 5130},        {"0", 0},
    {"65535", 65535},      {"65536", kDefault},
    {"20.256", kDefault},  {"256.0", kDefault},
    {"20.", kDefault},     {".10", kDefault},
    {"20.10.1", kDefault}, {"20,10", kDefault},
    {"abc", kDefault},     {" 20.10", kDefault},
    {"-1", kDefault},      {"20.-1", kDefault},
    {"20x", kDefault},     {"99999999999999999999", kDefault},
};

TEST(HostEnvTest, VersionFromZelVersion) {
  for (const auto& c : kVersionCases) {
    // The rows share one process, so HostVersion has to look at the variable on every call; a
    // value kept from the first row would fail the later ones.
    EnvGuard env("ZEL_VERSION", c.text);
    EXPECT_EQ(HostVersion(), c.version) << (c.text != nullptr ? c.text : "(unset)");
  }
}

struct CodePageCase {
  const char* text;
  uint16_t page;
};

// The digits must fill the whole text: a prefix or a trailing space gives 850, as does a number
// above 65535. Zero is taken as given.
const CodePageCase kCodePageCases[] = {
    {nullptr, 850}, {"", 850},        {"850", 850},   {"932", 932},   {"437", 437},
    {"0", 0},       {"65535", 65535}, {"65536", 850}, {"cp932", 850}, {"932 ", 850},
};

TEST(HostEnvTest, CodePageFromZelCodepage) {
  for (const auto& c : kCodePageCases) {
    EnvGuard env("ZEL_CODEPAGE", c.text);
    EXPECT_EQ(HostCodePage(), c.page) << (c.text != nullptr ? c.text : "(unset)");
  }
}

struct RangeCase {
  uint16_t page;
  size_t size;  // room given
  HostError error;
  size_t used;  // bytes of the list with its 0,0 pair
  uint8_t list[8];
};

// Each range is a pair of first and last lead byte. Page 932 has two pairs and the terminator, six
// bytes, so a room of five is refused instead of filled in part.
const RangeCase kRangeCases[] = {
    {850, 6, HOST_OK, 2, {0, 0}},
    {437, 2, HOST_OK, 2, {0, 0}},
    {850, 1, HOST_INVALID_PARAMETER, 0, {}},
    {932, 6, HOST_OK, 6, {0x81, 0x9F, 0xE0, 0xFC, 0, 0}},
    {932, 5, HOST_INVALID_PARAMETER, 0, {}},
    {936, 6, HOST_OK, 4, {0x81, 0xFE, 0, 0}},
    {949, 6, HOST_OK, 4, {0x81, 0xFE, 0, 0}},
    {950, 4, HOST_OK, 4, {0x81, 0xFE, 0, 0}},
    // Three ranges and the terminator need eight bytes: six are not enough.
    {954, 6, HOST_INVALID_PARAMETER, 0, {}},
    {954, 8, HOST_OK, 8, {0x81, 0x9F, 0xA1, 0xFE, 0x8E, 0x8E, 0, 0}},
};

TEST(HostEnvTest, DoubleByteRangesFitOrFail) {
  for (const auto& c : kRangeCases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " size " << c.size);
    // Two bytes longer than the longest list, so that even the 954 row has filler left to check
    // behind it.
    uint8_t out[10];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(HostDbcsRanges(c.page, out, c.size), c.error);
    for (size_t i = 0; i < c.used; ++i) EXPECT_EQ(out[i], c.list[i]) << "byte " << i;
    // Nothing is written beyond the list, and nothing at all on failure.
    for (size_t i = c.used; i < sizeof out; ++i) EXPECT_EQ(out[i], 0xEE) << "byte " << i;
  }
  // A null buffer is refused although the size given would be enough.
  EXPECT_EQ(HostDbcsRanges(932, nullptr, 6), HOST_INVALID_PARAMETER);
}

TEST(HostEnvTest, CurrentDriveIsC) {
  // Drives count from 1 for A, which makes C number 3.
  EXPECT_EQ(HostCurrentDrive(), 3);
}

}  // namespace

}  // namespace profkit
