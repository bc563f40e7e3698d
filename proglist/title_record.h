// TitleRecord: what ReadTitles writes (program_list.h) into the caller's buffer: an array of
// 16-byte records at the buffer's start, then the titles with their NULs in list order:
//   0 handle (u32) | 4 category | 5 visibility | 6 not written (6) | 12 title reference
// The title reference is the 32-bit little-endian offset of the title from the buffer start.
// EncodeTitleRecord writes one record; TitleRecordAt reads one back, checking the record and
// its title against the buffer's size (a reader may hand in any buffer).
#pragma once

#include <cstdint>

#include "proglist/entry_handle.h"

namespace profkit {

constexpr uint32_t TITLE_RECORD_SIZE = 16;
constexpr uint32_t TITLE_RECORD_OVERHEAD = 17;  // a record plus the title's NUL

struct TitleRecord {
  EntryHandle handle = 0;
  uint8_t category = 0;
  uint8_t visibility = 0;
  const char* title = nullptr;  // points into the buffer the record was read from
};

// Writes bytes 0-5 and 12-15 of the record at out (TITLE_RECORD_SIZE bytes); bytes 6-11
// keep what they hold. The title itself is the caller's to place at titleOffset.
void EncodeTitleRecord(EntryHandle handle, uint8_t category, uint8_t visibility,
                       uint32_t titleOffset, uint8_t* out);

// Record index of a ReadTitles buffer of size bytes. False (record unchanged) when the
// record or its title (with its NUL) lies outside the buffer.
bool TitleRecordAt(const uint8_t* buffer, uint32_t size, uint32_t index, TitleRecord* record);

}  // namespace profkit
