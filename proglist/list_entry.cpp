#include "proglist/list_entry.h"

#include <cstring>

#include "format/le_bytes.h"

namespace profkit {

void EncodeListEntry(const ListEntry& e, uint8_t* out) {
  PutU16(out + 0, e.entryNumber);
  PutU16(out + 2, e.groupNumber);
  out[4] = e.category;
  out[5] = e.visibility;
  std::memcpy(out + LIST_TITLE_OFFSET, e.title, LIST_TITLE_SIZE);
}

ListEntry DecodeListEntry(const uint8_t* in) {
  ListEntry e;
  e.entryNumber = GetU16(in + 0);
  e.groupNumber = GetU16(in + 2);
  e.category = ListEntryCategory(in);
  e.visibility = ListEntryVisibility(in);
  std::memcpy(e.title, in + LIST_TITLE_OFFSET, LIST_TITLE_SIZE);
  return e;
}

EntryHandle ListEntryHandle(const uint8_t* entry) {
  return GetU32(entry);
}

uint16_t ListEntryNumber(const uint8_t* entry) {
  return GetU16(entry);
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

uint16_t FreeEntryNumber(const uint8_t* list, size_t count) {
  // Entries numbered 1, 2 and 4 give 3, the first n the inner scan does not find; gaps are reused
  // before the range grows.
  for (size_t n = 1; n <= count + 1; ++n) {
    bool used = false;
    for (size_t i = 0; i < count && !used; ++i) used = ListEntryNumber(ListEntryAt(list, i)) == n;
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
  // The search starts after the last entry, not at the lowest gap: groups 1, 2, 5 give 6, not 3.
  // With 999 last and 1 taken, it tries 1, then 2.
  EntryHandle candidate = next(ListEntryHandle(ListEntryAt(list, count - 1)));
  // At most 978 entries, so some number of 1..999 is free within 999 steps.
  for (int steps = 0; steps < GROUP_NUMBER_MAX && FindEntry(list, count, candidate) >= 0; ++steps) {
    candidate = next(candidate);
  }
  return candidate;
}

}  // namespace profkit
