// Entry handles: the 32-bit names of groups and programs that cross the program-list
// interface. High 16 bits: group number (1..999). Low 16 bits: entry number within the
// group's list (0 for the group itself). Stored as the first four bytes of a ListEntry
// (list_entry.h).
#pragma once

#include <cstdint>

namespace profkit {

using EntryHandle = uint32_t;
constexpr EntryHandle DEFAULT_GROUP_HANDLE = 0;       // group of the first root-list entry
constexpr EntryHandle TOP_LEVEL_HANDLE = 0xFFFFFFFF;  // ReadTitles: the root list itself
constexpr uint16_t GROUP_NUMBER_MAX = 999;

inline uint16_t GroupNumberOf(EntryHandle h) {
  return static_cast<uint16_t>(h >> 16);
}
inline uint16_t EntryNumberOf(EntryHandle h) {
  return static_cast<uint16_t>(h & 0xFFFF);
}
inline EntryHandle MakeEntryHandle(uint16_t group, uint16_t entry) {
  return (static_cast<EntryHandle>(group) << 16) | entry;
}

}  // namespace profkit
