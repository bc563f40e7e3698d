/*
 * Writes DiskPrgRecord headers and reads both stored forms back, told apart by their first two
 * bytes. Each decoder checks the length before it touches a fixed field, fills a local record and
 * copies it out once every check has passed, so a refusal leaves the caller's record unchanged.
 * Decoded spans and pointers refer to the stored bytes, which must stay in place while they are
 * used.
 */
#include "proglist/description_record.h"

#include <cstring>

#include "format/le_bytes.h"
#include "proglist/bounded_text.h"

namespace profkit {

namespace {

constexpr uint8_t kDiskPrgMark = 0xFF;
// Seven letters and the NUL fill bytes 6 to 13, so the category follows at 14.
constexpr char kDiskPrgTag[8] = "DISKPRG";

// Header slots of the spans, in header order.
constexpr size_t kSpanTitle = 34;
constexpr size_t kSpanTextD = 38;
constexpr size_t kSpanTextA = 42;
constexpr size_t kSpanTextB = 46;
constexpr size_t kSpanTextC = 50;
constexpr size_t kSpanTextList = 54;

void PutSpan(uint8_t* out, size_t at, StringSpan s) {
  PutU16(out + at, s.offset);
  PutU16(out + at + 2, s.length);
}
StringSpan GetSpan(const uint8_t* in, size_t at) {
  return StringSpan{GetU16(in + at), GetU16(in + at + 2)};
}

// A span of a stored record is sound when it is absent (length 0) or lies inside the
// record and its bytes end with the string's NUL (a list: with both final NULs).
bool SpanFits(const uint8_t* value, uint32_t length, StringSpan s, bool isList) {
  if (s.length == 0) return true;
  // The sum is held in 32 bits: offset 65535 with length 2 gives 65537, where 16 bits would wrap
  // to 1 and pass.
  if (uint32_t{s.offset} + s.length > length) return false;
  const uint8_t* last = value + s.offset + s.length - 1;
  if (*last != 0) return false;
  // The length test comes first because last[-1] of a one-byte span lies before the span, and at
  // offset 0 before the record.
  return !isList || (s.length >= 2 && last[-1] == 0);
}

}  // namespace

bool IsDiskPrgRecord(const uint8_t* value, uint32_t length) {
  return length >= 2 && value[0] == kDiskPrgMark && value[1] == kDiskPrgMark;
}

void EncodeDiskPrgHeader(const DiskPrgRecord& r, uint8_t* out) {
  out[0] = kDiskPrgMark;
  out[1] = kDiskPrgMark;
  PutU16(out + 2, 1);
  PutU16(out + 4, 0);
  std::memcpy(out + 6, kDiskPrgTag, sizeof kDiskPrgTag);
  out[14] = r.category;
  out[15] = r.visibility;
  std::memcpy(out + 16, r.window, WINDOW_SPEC_SIZE);
  PutSpan(out, kSpanTitle, r.title);
  PutSpan(out, kSpanTextD, r.textD);
  PutSpan(out, kSpanTextA, r.textA);
  PutSpan(out, kSpanTextB, r.textB);
  PutSpan(out, kSpanTextC, r.textC);
  PutSpan(out, kSpanTextList, r.textList);
}

bool DecodeDiskPrgRecord(const uint8_t* value, uint32_t length, DiskPrgRecord* out) {
  if (length < DISK_PRG_HEADER_SIZE || !IsDiskPrgRecord(value, length)) return false;
  DiskPrgRecord r;
  r.category = value[14];
  r.visibility = value[15];
  std::memcpy(r.window, value + 16, WINDOW_SPEC_SIZE);
  r.title = GetSpan(value, kSpanTitle);
  r.textD = GetSpan(value, kSpanTextD);
  r.textA = GetSpan(value, kSpanTextA);
  r.textB = GetSpan(value, kSpanTextB);
  r.textC = GetSpan(value, kSpanTextC);
  r.textList = GetSpan(value, kSpanTextList);
  // Refused here because SpanFits accepts length 0 as an absent string.
  if (r.title.length == 0) return false;
  if (!SpanFits(value, length, r.title, false) || !SpanFits(value, length, r.textD, false) ||
      !SpanFits(value, length, r.textA, false) || !SpanFits(value, length, r.textB, false) ||
      !SpanFits(value, length, r.textC, false) || !SpanFits(value, length, r.textList, true)) {
    return false;
  }
  *out = r;
  return true;
}

bool DecodePib190Record(const uint8_t* value, uint32_t length, Pib190Record* out) {
  if (length < PIB190_FIXED_SIZE) return false;
  Pib190Record r;
  r.category = value[0];
  r.visibility = value[1];
  const char* base = reinterpret_cast<const char*>(value);
  r.title = base + 2;
  r.textD = base + 63;
  r.textA = base + 192;
  r.textC = base + 321;
  // The fields adjoin (2 + 61 = 63, 63 + 129 = 192), so a text without its NUL would run on into
  // the next field.
  if (TextLengthWithin(r.title, r.title + PIB190_TITLE_SIZE) < 0 ||
      TextLengthWithin(r.textD, r.textD + PIB190_TEXT_SIZE) < 0 ||
      TextLengthWithin(r.textA, r.textA + PIB190_TEXT_SIZE) < 0 ||
      TextLengthWithin(r.textC, r.textC + PIB190_TEXT_SIZE) < 0) {
    return false;
  }
  r.x = static_cast<int16_t>(GetU16(value + 450));
  r.y = static_cast<int16_t>(GetU16(value + 452));
  r.width = static_cast<int16_t>(GetU16(value + 454));
  r.height = static_cast<int16_t>(GetU16(value + 456));
  r.flags = GetU16(value + 458);
  r.textListLength = GetU16(value + 466);
  r.textBLength = GetU16(value + 472);
  // With lengths 10 and 5 the record needs 478 + 10 + 5 = 493 bytes, and textB starts at 488.
  // Terminators in these two parts are not checked, so readers must go by the lengths.
  if (uint32_t{PIB190_FIXED_SIZE} + r.textListLength + r.textBLength > length) return false;
  r.textListBytes = value + PIB190_FIXED_SIZE;
  r.textBBytes = value + PIB190_FIXED_SIZE + r.textListLength;
  *out = r;
  return true;
}

}  // namespace profkit
