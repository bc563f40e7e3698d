#include "common/nls.h"

#include <cassert>
#include <cstring>

#include "host/host_env.h"

namespace profkit {

namespace {
constexpr uint16_t kFallbackCodePage = 850;
}

void InitNls(uint16_t country, uint16_t codePage, NlsInfo* info) {
  if (codePage == 0) codePage = HostCodePage();
  // The host has no country information of its own: a process without a code page falls
  // back to the country default, 850.
  if (codePage == 0) codePage = kFallbackCodePage;
  info->country = country;
  info->codePage = codePage;
  // The host writes only the pairs it has and their 0,0 end; the bytes after stay zero, so
  // an info reused for another page keeps nothing of the old list.
  std::memset(info->leadRanges, 0, sizeof info->leadRanges);
  if (HostDbcsRanges(codePage, info->leadRanges, sizeof info->leadRanges) != HOST_OK) {
    std::memset(info->leadRanges, 0, sizeof info->leadRanges);
  }
  // The flag is the first two bytes of the list read as a word: non-zero exactly when a
  // first range exists.
  info->doubleByte = static_cast<uint16_t>(info->leadRanges[0] | (info->leadRanges[1] << 8));
}

bool IsLeadByte(const NlsInfo& info, uint8_t byte) {
  for (size_t i = 0; i + 1 < sizeof info.leadRanges; i += 2) {
    uint8_t first = info.leadRanges[i];
    uint8_t last = info.leadRanges[i + 1];
    if (first == 0 && last == 0) break;
    if (first <= byte && byte <= last) return true;
  }
  return false;
}

void CopyChars(const NlsInfo& info, char* destination, const char* source, size_t count) {
  if (info.doubleByte == 0) {
    for (size_t i = 0; i < count; ++i) {
      destination[i] = source[i];
      if (source[i] == '\0') return;
    }
    return;
  }
  size_t i = 0;
  while (i < count) {
    char c = source[i];
    if (IsLeadByte(info, static_cast<uint8_t>(c))) {
      if (count - i == 1) {
        destination[i] = '\0';
        return;
      }
      destination[i] = c;
      destination[i + 1] = source[i + 1];  // the trail byte, even a NUL
      // A NUL trail byte ends the source text: nothing after it may be read.
      if (source[i + 1] == '\0') return;
      i += 2;
      continue;
    }
    destination[i] = c;
    ++i;
    if (c == '\0') return;
  }
}

void CopyChars(uint16_t codePage, char* destination, const char* source, size_t count) {
  NlsInfo info;
  InitNls(0, codePage, &info);
  CopyChars(info, destination, source, count);
}

const char* PrevChar(const NlsInfo& info, const char* textStart, const char* position) {
  assert(position > textStart);
  if (info.doubleByte == 0) return position - 1;
  // Walk by offsets: a lead byte just before position steps the walk past position, and a
  // pointer there may not be formed.
  const size_t end = static_cast<size_t>(position - textStart);
  size_t walk = 0;
  size_t last = 0;
  while (walk < end) {
    last = walk;
    walk += IsLeadByte(info, static_cast<uint8_t>(textStart[walk])) ? 2 : 1;
  }
  return textStart + last;
}

const char* FindChar(const NlsInfo& info, const char* text, char byte) {
  if (byte == '\0') return nullptr;
  for (const char* p = text; *p != '\0'; ++p) {
    if (info.doubleByte != 0 && IsLeadByte(info, static_cast<uint8_t>(*p))) {
      if (p[1] == '\0') return nullptr;
      ++p;  // skip the trail byte
      continue;
    }
    if (*p == byte) return p;
  }
  return nullptr;
}

}  // namespace profkit
