/*
 * Answers questions about the emulated host from environment variables and fixed values. The
 * variables are read again at each call, so nothing is cached, and their numbers go through one
 * helper whose end pointer lets the callers reject trailing text.
 */
#include "host/host_env.h"

#include <cstdlib>
#include <cstring>

namespace profkit {

namespace {

constexpr uint16_t kDefaultVersion = (20 << 8) | 10;
constexpr uint16_t kDefaultCodePage = 850;

// Demands a leading digit because strtoul itself would take blanks or a sign. A number too large
// comes back as ULONG_MAX, which the callers' range checks refuse.
bool ParseNumber(const char* text, const char** end, unsigned long* value) {
  if (*text < '0' || *text > '9') return false;
  char* stop = nullptr;
  *value = std::strtoul(text, &stop, 10);
  *end = stop;
  return true;
}

// A code page's double-byte lead-byte ranges. Page 954 is the one with three ranges: its
// list does not fit the six bytes callers give, which they must survive.
struct DbcsPage {
  uint16_t codePage;
  uint8_t ranges[8];  // pairs, ended by 0,0
};
constexpr DbcsPage kDbcsPages[] = {
    {932, {0x81, 0x9F, 0xE0, 0xFC, 0, 0, 0, 0}},
    {936, {0x81, 0xFE, 0, 0, 0, 0, 0, 0}},
    {949, {0x81, 0xFE, 0, 0, 0, 0, 0, 0}},
    {950, {0x81, 0xFE, 0, 0, 0, 0, 0, 0}},
    {954, {0x81, 0x9F, 0xA1, 0xFE, 0x8E, 0x8E, 0, 0}},
};

}  // namespace

uint16_t HostVersion() {
  const char* text = std::getenv("ZEL_VERSION");
  if (text == nullptr || *text == '\0') return kDefaultVersion;
  const char* end = nullptr;
  unsigned long major = 0;
  if (!ParseNumber(text, &end, &major)) return kDefaultVersion;
  // Without a dot the number is the whole version word: 5130 gives 0x140A, the same as 20.10.
  if (*end == '\0') return major <= 0xFFFF ? static_cast<uint16_t>(major) : kDefaultVersion;
  if (*end != '.') return kDefaultVersion;
  unsigned long minor = 0;
  if (!ParseNumber(end + 1, &end, &minor) || *end != '\0') return kDefaultVersion;
  if (major > 0xFF || minor > 0xFF) return kDefaultVersion;
  return static_cast<uint16_t>((major << 8) | minor);
}

uint16_t HostCodePage() {
  const char* text = std::getenv("ZEL_CODEPAGE");
  if (text == nullptr || *text == '\0') return kDefaultCodePage;
  const char* end = nullptr;
  unsigned long page = 0;
  if (!ParseNumber(text, &end, &page) || *end != '\0' || page > 0xFFFF) return kDefaultCodePage;
  return static_cast<uint16_t>(page);
}

HostError HostDbcsRanges(uint16_t codePage, uint8_t* out, size_t size) {
  const uint8_t* ranges = nullptr;
  static constexpr uint8_t kNone[2] = {0, 0};
  ranges = kNone;
  for (const auto& page : kDbcsPages) {
    if (page.codePage == codePage) ranges = page.ranges;
  }
  size_t used = 0;
  while (ranges[used] != 0 || ranges[used + 1] != 0) used += 2;
  used += 2;  // the terminating pair
  // The size is tested before the copy, so a refused call writes nothing: page 954 needs three
  // pairs and the terminator, 8 bytes, and fails with a size of 6.
  if (out == nullptr || used > size) return HOST_INVALID_PARAMETER;
  std::memcpy(out, ranges, used);
  return HOST_OK;
}

uint16_t HostCurrentDrive() {
  return 3;
}

}  // namespace profkit
