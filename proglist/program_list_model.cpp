/*
 * Translates between the byte layouts of entry lists, title buffers and program records and the
 * structs the code works with, and picks unused entry and group numbers. The decoders that return
 * bool check sizes, offsets and closing NULs first and fill the caller's struct only on success.
 * Text pointers they hand out lead into the input buffer, which must outlive the struct; a
 * DiskPrgRecord holds offset and length spans instead. The encoders and list functions check no
 * bounds, so the caller must supply enough room and a true entry count.
 */
#include "proglist/program_list_model.h"

#include <cstring>

#include "common/le_bytes.h"

namespace {

// The three digits of a list number: n / 100, (n mod 100) / 10, n mod 10, each added to
// '0'. Above 999 the first "digit" goes past '9', as the numbering never lets happen.
void PutDigits(uint16_t n, char* at) {
  at[0] = static_cast<char>('0' + n / 100);
  at[1] = static_cast<char>('0' + (n % 100) / 10);
  at[2] = static_cast<char>('0' + n % 10);
  at[3] = '\0';
}

// Length of a NUL-terminated text inside [text, end), or -1 when there is no NUL.
long TextLengthWithin(const char* text, const char* end) {
  const void* nul = std::memchr(text, '\0', static_cast<size_t>(end - text));
  if (nul == nullptr) return -1;
  return static_cast<const char*>(nul) - text;
}

// Length of a string list inside [list, end) with its two final NULs, or 0 when they are
// not there.
size_t StringListLengthWithin(const uint8_t* list, const uint8_t* end) {
  // Stopping at p + 1 < end keeps the second byte of the pair inside the buffer. The bytes "a",
  // NUL, "b", NUL, NUL give 5, and an empty list of two NULs gives 2, so 0 can only mean
  // unterminated.
  for (const uint8_t* p = list; p + 1 < end; ++p) {
    if (p[0] == 0 && p[1] == 0) return static_cast<size_t>(p + 2 - list);
  }
  return 0;
}

constexpr uint8_t kDiskPrgMark = 0xFF;
constexpr char kDiskPrgTag[8] = "DISKPRG";

// Header slots of the spans, in header order.
constexpr size_t kSpanTitle = 34;
// The slot of textD comes before that of textA, unlike the order of the names. A slot takes 4
// bytes, offset then length, so the title's at 34 is followed by 38, and the last one ends at byte
// 58.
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
  if (uint32_t{s.offset} + s.length > length) return false;
  const uint8_t* last = value + s.offset + s.length - 1;
  if (*last != 0) return false;
  // The length test comes first so that last[-1] cannot fall before the span.
  return !isList || (s.length >= 2 && last[-1] == 0);
}

}  // namespace

// The copied prefix has no NUL; PutDigits adds it after the digits. out therefore needs 14 + 3 + 1
// = 18 bytes, and n = 7 gives "VX_ProgramList007".
void GroupAppName(uint16_t n, char* out) {
  std::memcpy(out, "VX_ProgramList", 14);
  PutDigits(n, out + 14);
}

// Needs 12 bytes in out: 8 for the prefix, 3 digits and the NUL. n = 12 gives "PibEntry012".
void PibKeyName(uint16_t n, char* out) {
  std::memcpy(out, "PibEntry", 8);
  PutDigits(n, out + 8);
}

// Accepts 0 to 4, 7 and 10 to 20. Bytes from 0x80 up turn negative in the cast and are refused.
bool IsProgramCategory(uint8_t c) {
  const auto s = static_cast<int8_t>(c);
  return s >= 0 && s <= 20 && s != 5 && s != 6 && s != 8 && s != 9;
}

// The fields are stored in the reverse of the usual order: height and width before y and x.
// DecodeWindowSpec must keep the same offsets. Negative values survive the round trip, -1 being
// stored as 0xFFFF.
void EncodeWindowSpec(const WindowSpec& w, uint8_t* out) {
  PutU16(out + 0, w.flags);
  PutU16(out + 2, static_cast<uint16_t>(w.height));
  PutU16(out + 4, static_cast<uint16_t>(w.width));
  PutU16(out + 6, static_cast<uint16_t>(w.y));
  PutU16(out + 8, static_cast<uint16_t>(w.x));
  std::memcpy(out + 10, w.reserved, sizeof w.reserved);
}

WindowSpec DecodeWindowSpec(const uint8_t* in) {
  WindowSpec w;
  w.flags = GetU16(in + 0);
  w.height = static_cast<int16_t>(GetU16(in + 2));
  w.width = static_cast<int16_t>(GetU16(in + 4));
  w.y = static_cast<int16_t>(GetU16(in + 6));
  w.x = static_cast<int16_t>(GetU16(in + 8));
  std::memcpy(w.reserved, in + 10, sizeof w.reserved);
  return w;
}

void EncodeListEntry(const ListEntry& e, uint8_t* out) {
  PutU16(out + 0, e.entryNumber);
  PutU16(out + 2, e.groupNumber);
  out[4] = e.category;
  out[5] = e.visibility;
  // Copies the whole title field, including whatever follows its NUL, so stale bytes there would
  // end up in the list unless cleared beforehand, as ZeroAfterNul does.
  std::memcpy(out + LIST_TITLE_OFFSET, e.title, LIST_TITLE_SIZE);
}

ListEntry DecodeListEntry(const uint8_t* in) {
  ListEntry e;
  e.entryNumber = GetU16(in + 0);
  e.groupNumber = GetU16(in + 2);
  e.category = in[4];
  e.visibility = in[5];
  std::memcpy(e.title, in + LIST_TITLE_OFFSET, LIST_TITLE_SIZE);
  return e;
}

// One 32-bit read covers the entry number at offset 0 and the group number at offset 2, which
// lands in the high half: entry 5 of group 2 is 0x00020005.
EntryHandle ListEntryHandle(const uint8_t* entry) {
  return GetU32(entry);
}

size_t ListEntryTitleLength(const uint8_t* entry) {
  return strnlen(ListEntryTitle(entry), TITLE_MAX);
}

int FindEntry(const uint8_t* list, size_t count, EntryHandle handle) {
  for (size_t i = 0; i < count; ++i) {
    if (ListEntryHandle(ListEntryAt(list, i)) == handle) return static_cast<int>(i);
  }
  return -1;
}

// Gives the lowest unused number, so numbers of removed entries are used again: 1, 2 and 4 in use
// give 3, and an empty list gives 1. It never gives 0, which marks a group's own handle.
uint16_t FreeEntryNumber(const uint8_t* list, size_t count) {
  for (size_t n = 1; n <= count + 1; ++n) {
    bool used = false;
    for (size_t i = 0; i < count && !used; ++i) used = GetU16(ListEntryAt(list, i)) == n;
    if (!used) return static_cast<uint16_t>(n);
  }
  // Unreachable: count entries cannot use all of 1..count+1.
  return static_cast<uint16_t>(count + 1);
}

EntryHandle NextGroupHandle(const uint8_t* list, size_t count) {
  constexpr EntryHandle kFirst = 0x00010000;
  if (count == 0) return kFirst;
  auto next = [](EntryHandle h) {
    uint16_t g = GroupNumberOf(h);
    return g < GROUP_NUMBER_MAX ? MakeEntryHandle(static_cast<uint16_t>(g + 1), 0) : kFirst;
  };
  // The search starts after the last entry's group, not at the lowest gap: groups 1, 2 and 5 give
  // 6 although 3 is free. After the maximum it goes back to 1 and steps over numbers in use.
  EntryHandle candidate = next(ListEntryHandle(ListEntryAt(list, count - 1)));
  // At most 978 entries, so some number of 1..999 is free within 999 steps.
  for (int steps = 0; steps < GROUP_NUMBER_MAX && FindEntry(list, count, candidate) >= 0; ++steps) {
    candidate = next(candidate);
  }
  return candidate;
}

// Counts both final NULs, so "ab" alone gives 4 and an empty list 2; 0 means a null pointer. The
// scan has no limit, so the list must be terminated; for unchecked bytes there is
// StringListLengthWithin.
size_t StringListLength(const char* list) {
  if (list == nullptr) return 0;
  size_t p = 0;
  while (!(list[p] == '\0' && list[p + 1] == '\0')) ++p;
  return p + 2;
}

bool DecodeProgramInfo(const uint8_t* buffer, uint32_t size, ProgramInfo* info) {
  if (buffer == nullptr || size < PROGRAM_INFO_FIXED_SIZE) return false;
  const char* base = reinterpret_cast<const char*>(buffer);
  const char* end = base + size;
  // A reference is null (0) or the offset of a terminated text inside the buffer.
  auto text = [&](size_t slot, bool isList, const char** out) {
    uint32_t off = GetU32(buffer + slot);
    // Offset 0 is free to mean null because the fixed part of the record begins there, so no text
    // can.
    if (off == 0) {
      *out = nullptr;
      return true;
    }
    // Must precede the scans below, which take it for granted that the start lies before the end
    // of the buffer.
    if (off >= size) return false;
    if (isList) {
      if (StringListLengthWithin(buffer + off, buffer + size) == 0) return false;
    } else if (TextLengthWithin(base + off, end) < 0) {
      return false;
    }
    *out = base + off;
    return true;
  };
  ProgramInfo r;
  r.length = GetU32(buffer);
  r.category = buffer[4];
  r.visibility = buffer[5];
  if (!text(PROGRAM_INFO_TITLE_REF, false, &r.title) ||
      !text(PROGRAM_INFO_TEXTA_REF, false, &r.textA) ||
      !text(PROGRAM_INFO_TEXTB_REF, false, &r.textB) ||
      !text(PROGRAM_INFO_TEXTC_REF, false, &r.textC) ||
      !text(PROGRAM_INFO_TEXTD_REF, false, &r.textD) ||
      !text(PROGRAM_INFO_TEXTLIST_REF, true, &r.textList)) {
    return false;
  }
  r.window = DecodeWindowSpec(buffer + PROGRAM_INFO_WINDOW);
  *info = r;
  return true;
}

bool TitleRecordAt(const uint8_t* buffer, uint32_t size, uint32_t index, TitleRecord* record) {
  if (buffer == nullptr) return false;
  // Worked out in 64 bits, because a large index could wrap in 32 bits and pass the size check
  // below.
  uint64_t at = uint64_t{index} * TITLE_RECORD_SIZE;
  if (at + TITLE_RECORD_SIZE > size) return false;
  const uint8_t* r = buffer + at;
  // The title's offset counts from the start of the buffer, not from this record.
  uint32_t off = GetU32(r + 12);
  if (off >= size) return false;
  const char* title = reinterpret_cast<const char*>(buffer + off);
  if (TextLengthWithin(title, reinterpret_cast<const char*>(buffer + size)) < 0) return false;
  record->handle = GetU32(r);
  record->category = r[4];
  record->visibility = r[5];
  record->title = title;
  return true;
}

// The older form has its category in the first byte, and 0xFF is not a program category, so the
// two marks tell the forms apart.
bool IsDiskPrgRecord(const uint8_t* value, uint32_t length) {
  return length >= 2 && value[0] == kDiskPrgMark && value[1] == kDiskPrgMark;
}

void EncodeDiskPrgHeader(const DiskPrgRecord& r, uint8_t* out) {
  out[0] = kDiskPrgMark;
  out[1] = kDiskPrgMark;
  // Bytes 2 to 13, these two numbers and the tag with its NUL, are written here but not looked at
  // by DecodeDiskPrgRecord, which goes by the two marks.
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
  // The title is the one required text. SpanFits takes length 0 as absent and would let a missing
  // title through.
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
  // The offsets leave 61 bytes for the title (2 to 62) and 129 for each of the three texts, the
  // last ending just before the numbers at 450. Each must have its NUL inside its own field, so
  // that no text runs into the next.
  r.title = base + 2;
  r.textD = base + 63;
  r.textA = base + 192;
  r.textC = base + 321;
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
  // The list bytes and then the textB bytes follow the fixed part, in that order. Extra bytes
  // after them are accepted. Either length may be 0, so both parts must be read by their lengths.
  if (uint32_t{PIB190_FIXED_SIZE} + r.textListLength + r.textBLength > length) return false;
  r.textListBytes = value + PIB190_FIXED_SIZE;
  r.textBBytes = value + PIB190_FIXED_SIZE + r.textListLength;
  *out = r;
  return true;
}
