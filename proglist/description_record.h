// Description records: a program's stored description ("PibEntry" + entry number in its
// group's application), in either of its two stored forms. A value whose first two bytes
// are 0xFF 0xFF is a DiskPrgRecord; any other is a Pib190Record. Both are little-endian and
// packed, encoded and decoded only here.
//
// Stored records come from profile files and may hold anything: every decoder checks each
// length, span and text against the record's stored length before the record is used, and
// refuses (false) what does not fit, so that no reader of a decoded record goes past it.
#pragma once

#include <cstdint>

#include "proglist/window_record.h"

namespace profkit {

// --- DiskPrgRecord -----------------------------------------------------------------------------
// The current stored form (58-byte header, then the strings):
//   0 0xFF | 1 0xFF | 2 u16 1 | 4 u16 0 | 6 "DISKPRG\0" | 14 category | 15 visibility |
//   16 window (18) | 34 title off,len | 38 textD | 42 textA | 46 textB | 50 textC |
//   54 textList (each a u16 offset from the record start and a u16 length with the NUL,
//   both 0 when absent) | 58 data: title, textA, textD, textB, textC, textList packed.
constexpr uint32_t DISK_PRG_HEADER_SIZE = 58;

struct StringSpan {
  uint16_t offset = 0;
  uint16_t length = 0;
};

struct DiskPrgRecord {
  uint8_t category = 0;
  uint8_t visibility = 0;
  uint8_t window[WINDOW_SPEC_SIZE] = {};  // copied unchanged
  StringSpan title, textD, textA, textB, textC, textList;
};

bool IsDiskPrgRecord(const uint8_t* value, uint32_t length);
// Writes the 58-byte header (marks, constant, tag, fields, spans).
void EncodeDiskPrgHeader(const DiskPrgRecord& r, uint8_t* out);
// Reads the header of a stored record of length bytes. False when the record is not one
// this system would write: shorter than the header, not a DiskPrgRecord, a title span of
// length 0, a span reaching past the end, or a string whose stored bytes do not end with
// its NUL (textList: with two NULs, at least 2 bytes).
bool DecodeDiskPrgRecord(const uint8_t* value, uint32_t length, DiskPrgRecord* r);

// --- Pib190Record ------------------------------------------------------------------------------
// The older stored form (read only):
//   0 category | 1 visibility | 2 title (61) | 63 textD (129) | 192 textA (129) |
//   321 textC (129) | 450 x | 452 y | 454 width | 456 height (s16) | 458 flags (u16) |
//   460 not read (6) | 466 textList length (u16) | 468 not read (4) |
//   472 textB length (u16) | 474 not read (4) | 478 textList bytes, then textB bytes
constexpr uint32_t PIB190_FIXED_SIZE = 478;
constexpr size_t PIB190_TITLE_SIZE = 61;
constexpr size_t PIB190_TEXT_SIZE = 129;

struct Pib190Record {
  uint8_t category = 0;
  uint8_t visibility = 0;
  const char* title = nullptr;  // the fixed fields, pointing into the stored bytes
  const char* textD = nullptr;
  const char* textA = nullptr;
  const char* textC = nullptr;
  int16_t x = 0, y = 0, width = 0, height = 0;
  uint16_t flags = 0;
  uint16_t textListLength = 0;
  uint16_t textBLength = 0;
  const uint8_t* textListBytes = nullptr;  // textListLength bytes
  const uint8_t* textBBytes = nullptr;     // textBLength bytes
};

// Reads a stored older record of length bytes. False when it is shorter than 478 bytes
// plus its two variable lengths, or a fixed text has no NUL inside its field. The category
// is not checked here (ReadProgramInfo refuses categories other than 0..4).
bool DecodePib190Record(const uint8_t* value, uint32_t length, Pib190Record* r);

}  // namespace profkit
