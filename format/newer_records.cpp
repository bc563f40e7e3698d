#include "format/newer_records.h"

#include <cstring>

#include "format/le_bytes.h"

namespace profkit {

bool HasNewerMagic(const uint8_t* in, size_t size) {
  return size >= 4 && GetU32(in) == NEWER_MAGIC;
}

namespace {

// True when count bytes from pos lie inside the input. 64-bit sums: pos and the 32-bit
// lengths read from the file cannot wrap.
bool Fits(size_t size, size_t pos, uint64_t count) {
  // The first test keeps size - pos from wrapping when pos lies past the end.
  return pos <= size && count <= static_cast<uint64_t>(size - pos);
}

}  // namespace

NewerFault DecodeNewerApp(const uint8_t* in, size_t size, size_t pos, NewerApp* app) {
  if (!Fits(size, pos, NEWER_APPN_FIXED)) return NewerFault::kTruncated;
  uint32_t n = GetU32(in + pos + 16);
  app->nameLength = n;
  if (n > NEWER_MAX_NAME) return NewerFault::kNameTooLong;
  uint64_t total = NEWER_APPN_FIXED + static_cast<uint64_t>(n) + 1;
  app->size = static_cast<size_t>(total);
  if (!Fits(size, pos, total)) return NewerFault::kTruncated;
  app->nameStart = pos + NEWER_APPN_FIXED;
  return NewerFault::kNone;
}

NewerFault DecodeNewerKey(const uint8_t* in, size_t size, size_t pos, NewerKey* key) {
  if (!Fits(size, pos, NEWER_KEYV_FIXED)) return NewerFault::kTruncated;
  uint32_t v = GetU32(in + pos + 12);
  // Any non-zero word means that no value bytes follow, not just the 1 that EncodeNewerKey writes.
  bool hasValue = GetU32(in + pos + 16) == 0;
  uint32_t k = GetU32(in + pos + 24);
  key->nameLength = k;
  key->valueLength = v;
  key->hasValue = hasValue;
  if (k > NEWER_MAX_NAME) return NewerFault::kNameTooLong;
  // Without value bytes the length is not carried into the output, so it may be anything.
  if (hasValue && v > NEWER_MAX_VALUE) return NewerFault::kValueTooLong;
  // With k = 5 and v = 3 this is 28 + 5 + 1 + 3 = 37, or 34 without value bytes; valueStart is pos
  // + 34 in both cases.
  uint64_t total = NEWER_KEYV_FIXED + static_cast<uint64_t>(k) + 1 + (hasValue ? v : 0);
  key->size = static_cast<size_t>(total);
  if (!Fits(size, pos, total)) return NewerFault::kTruncated;
  key->nameStart = pos + NEWER_KEYV_FIXED;
  key->valueStart = key->nameStart + k + 1;
  return NewerFault::kNone;
}

void EncodeNewerApp(uint8_t* out, uint32_t nameLength) {
  std::memset(out, 0, NEWER_APPN_FIXED);
  PutU32(out, NEWER_TAG_APPN);
  PutU32(out + 16, nameLength);
}

void EncodeNewerKey(uint8_t* out, uint32_t nameLength, uint32_t valueLength, bool hasValue) {
  // Clearing has to come first, because it covers the fields stored below.
  std::memset(out, 0, NEWER_KEYV_FIXED);
  PutU32(out, NEWER_TAG_KEYV);
  // Stored even when hasValue is false, so here a non-zero length does not promise value bytes.
  PutU32(out + 12, valueLength);
  PutU32(out + 16, hasValue ? 0 : 1);
  PutU32(out + 24, nameLength);
}

}  // namespace profkit
