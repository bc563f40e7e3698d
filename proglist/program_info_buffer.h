// ProgramInfo: the program description that crosses the program-list interface, in memory,
// and its buffer form (what ReadProgramInfo fills, program_info.h).
//
// In memory the caller owns the texts; the program list reads them while a call runs and
// keeps nothing. A null reference means absent; the title is required. textA..textD and
// textList are carried without being looked into; textList is NUL-terminated strings ended
// by an empty one (a string list).
//
// The buffer form is a 64-byte fixed part followed by the strings, references stored as
// 32-bit little-endian offsets from the buffer start (0 = null; a string never starts at
// offset 0 because the fixed part is there):
//   0 length (u32) | 4 category | 5 visibility | 6 reserved (6) | 12 title | 16 textA |
//   20 textB | 24 textC | 28 textD | 32 textList | 36 window (18) | 54 reserved (10)
// A buffer comes from a caller or a stored record: DecodeProgramInfo checks every reference
// against the buffer's size before it follows one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "proglist/window_record.h"

namespace profkit {

constexpr uint32_t PROGRAM_INFO_FIXED_SIZE = 64;
constexpr size_t PROGRAM_INFO_CATEGORY = 4;
constexpr size_t PROGRAM_INFO_VISIBILITY = 5;
constexpr size_t PROGRAM_INFO_RESERVED = 6;
constexpr size_t PROGRAM_INFO_RESERVED_SIZE = 6;
constexpr size_t PROGRAM_INFO_TITLE_REF = 12;
constexpr size_t PROGRAM_INFO_TEXTA_REF = 16;
constexpr size_t PROGRAM_INFO_TEXTB_REF = 20;
constexpr size_t PROGRAM_INFO_TEXTC_REF = 24;
constexpr size_t PROGRAM_INFO_TEXTD_REF = 28;
constexpr size_t PROGRAM_INFO_TEXTLIST_REF = 32;
constexpr size_t PROGRAM_INFO_WINDOW = 36;
constexpr size_t PROGRAM_INFO_TAIL = PROGRAM_INFO_WINDOW + WINDOW_SPEC_SIZE;  // reserved
constexpr size_t PROGRAM_INFO_TAIL_SIZE = PROGRAM_INFO_FIXED_SIZE - PROGRAM_INFO_TAIL;

struct ProgramInfo {
  uint32_t length = PROGRAM_INFO_FIXED_SIZE;  // the record's own size; the list ignores it
  uint8_t category = 0;
  uint8_t visibility = 0;
  const char* title = nullptr;
  const char* textA = nullptr;
  const char* textB = nullptr;
  const char* textC = nullptr;
  const char* textD = nullptr;
  const char* textList = nullptr;
  WindowSpec window;
};

// Length of a string list up to and including its two final NULs (the first position p with
// NUL at p and p + 1 gives p + 2); 0 for a null list.
size_t StringListLength(const char* list);

// Reads the buffer form: references become pointers into buffer. False (info unchanged)
// when the buffer is shorter than the fixed part, or a reference lies outside the buffer or
// names text without a NUL before the buffer's end (for textList: without its two final
// NULs).
bool DecodeProgramInfo(const uint8_t* buffer, uint32_t size, ProgramInfo* info);

}  // namespace profkit
