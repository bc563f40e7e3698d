// ListEntry: one group or program in an entry list, and the entry lists themselves.
//
// ListEntry, 67 bytes stored (little-endian):
//   0 entry number (u16) | 2 group number (u16) | 4 category | 5 visibility | 6 title (61)
// Bytes 0-3 read as one u32 are the entry's EntryHandle. The title is NUL-terminated, at
// most 60 bytes; byte 66 (its last byte) is always 0 in what this system writes. An entry
// list ("ProgramEntry") is a packed array of them with no header: the count is the value
// length / 67, and a tail shorter than an entry (a length that is no multiple of 67) is no
// entry for any reader.
//
// Entries are encoded and decoded only here: whole (EncodeListEntry, DecodeListEntry) or
// one field at a time on an entry inside a stored list (the ListEntry... accessors, entry
// pointing at its first byte). Callers make sure the entry lies inside their list: every
// index is below the count of whole entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "proglist/entry_handle.h"

namespace profkit {

constexpr size_t LIST_ENTRY_SIZE = 67;
constexpr size_t LIST_TITLE_OFFSET = 6;
constexpr size_t LIST_TITLE_SIZE = 61;
constexpr size_t TITLE_MAX = 60;  // bytes of a title without its NUL
// Longest list that may still take one more entry: 978 groups, 976 programs.
constexpr uint32_t ROOT_LIST_ROOM = 65468;
constexpr uint32_t GROUP_LIST_ROOM = 65334;

struct ListEntry {
  uint16_t entryNumber = 0;
  uint16_t groupNumber = 0;
  uint8_t category = 0;
  uint8_t visibility = 0;
  char title[LIST_TITLE_SIZE] = {};
  EntryHandle Handle() const { return MakeEntryHandle(groupNumber, entryNumber); }
};
// Both move exactly LIST_ENTRY_SIZE bytes; all 61 title bytes travel as they are.
void EncodeListEntry(const ListEntry& e, uint8_t* out);
ListEntry DecodeListEntry(const uint8_t* in);

// --- fields of a stored entry ------------------------------------------------------------------
inline const uint8_t* ListEntryAt(const uint8_t* list, size_t index) {
  return list + index * LIST_ENTRY_SIZE;
}
inline uint8_t* ListEntryAt(uint8_t* list, size_t index) {
  return list + index * LIST_ENTRY_SIZE;
}
EntryHandle ListEntryHandle(const uint8_t* entry);  // bytes 0-3
uint16_t ListEntryNumber(const uint8_t* entry);     // bytes 0-1
inline uint8_t ListEntryCategory(const uint8_t* entry) {
  return entry[4];
}
inline uint8_t ListEntryVisibility(const uint8_t* entry) {
  return entry[5];
}
// The title field of a stored entry and its length: bytes before the first NUL, at most
// TITLE_MAX (a field without a NUL in its first 60 bytes counts as 60 bytes long).
inline const char* ListEntryTitle(const uint8_t* entry) {
  return reinterpret_cast<const char*>(entry + LIST_TITLE_OFFSET);
}
size_t ListEntryTitleLength(const uint8_t* entry);

// --- entry lists -------------------------------------------------------------------------------
// Index of the first entry whose 32-bit handle equals handle, or -1.
int FindEntry(const uint8_t* list, size_t count, EntryHandle handle);
// The first n in 1..count+1 that no entry has as its entry number (bytes 0-1 only).
uint16_t FreeEntryNumber(const uint8_t* list, size_t count);
// Handle for a new group appended to a root list of count entries: group 1 for an empty
// list; else the last entry's group number plus one (wrapping from 999 to 1), moving on the
// same way while an entry already has that handle (all 32 bits compared). New groups have
// entry number 0. REQUIRES: count <= 978, so a free number exists.
EntryHandle NextGroupHandle(const uint8_t* list, size_t count);

}  // namespace profkit
