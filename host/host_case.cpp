/*
 * Upper-cases text in place in one left-to-right pass. Each byte is tested against the page's
 * lead-byte ranges before the letter mapping, so a trail byte that happens to equal an ASCII
 * letter is skipped with its lead byte.
 */
#include "host/host_case.h"

#include "host/host_env.h"

namespace profkit {

namespace {

// Code page 850: lower-case letter -> upper-case letter, for the letters that have both.
constexpr uint8_t kPage850Upper[][2] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7}, {0x86, 0x8F},
    {0x87, 0x80}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4}, {0x8B, 0xD8}, {0x8C, 0xD7},
    {0x8D, 0xDE}, {0x91, 0x92}, {0x93, 0xE2}, {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA},
    {0x97, 0xEB}, {0x9B, 0x9D}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0}, {0xA3, 0xE9},
    {0xA4, 0xA5}, {0xC6, 0xC7}, {0xD0, 0xD1}, {0xE4, 0xE5}, {0xE7, 0xE8}, {0xEC, 0xED},
};

uint8_t UpperByte(uint16_t codePage, uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<uint8_t>(byte - 'a' + 'A');
  if (codePage == 850) {
    for (const auto& pair : kPage850Upper) {
      if (pair[0] == byte) return pair[1];
    }
  }
  return byte;
}

}  // namespace

void HostUpperCase(uint16_t codePage, char* text) {
  if (codePage == 0) codePage = HostCodePage();
  uint8_t ranges[32] = {};
  // On failure the list counts as empty, so the page is treated as single-byte.
  if (HostDbcsRanges(codePage, ranges, sizeof ranges) != HOST_OK) ranges[0] = ranges[1] = 0;
  auto isLead = [&](uint8_t byte) {
    for (size_t i = 0; i + 1 < sizeof ranges && (ranges[i] != 0 || ranges[i + 1] != 0); i += 2) {
      if (byte >= ranges[i] && byte <= ranges[i + 1]) return true;
    }
    return false;
  };
  for (auto* p = reinterpret_cast<uint8_t*>(text); *p != 0; ++p) {
    if (isLead(*p)) {
      // A lead byte just before the NUL has no partner; skipping two bytes here would carry the
      // loop past the terminator.
      if (p[1] == 0) break;
      ++p;
      continue;
    }
    *p = UpperByte(codePage, *p);
  }
}

}  // namespace profkit
