// The classic profile layout as the converter writes it: little-endian, packed records that
// point at each other and at their names and values by absolute 32-bit file offsets (0 =
// none). The converter writes a whole file in one piece, strictly in input order:
//
//   header, then per application: AppRecord, name, one 0 byte,
//                then per key:     KeyRecord, key name, one 0 byte, value
//
// Lengths count a name's NUL but not the 0 byte after it; capacities equal lengths; there is
// never a free list. The profile store reads such files by the same rules as its own.
//
//   ProfileHeader (20)        AppRecord (20)              KeyRecord (24)
//   off w  field              off w  field                off w  field
//    0  4  signature FFFFFFFF  0  4  nextApp               0  4  nextKey
//    4  4  firstApp            4  4  firstKey              4  4  reserved (0)
//    8  4  fileEnd             8  4  reserved (0)          8  2  nameCapacity
//   12  4  freeBytes (0)      12  2  nameCapacity         10  2  nameLength
//   16  4  firstFree (0)      14  2  nameLength           12  4  nameOffset
//                             16  4  nameOffset           16  2  dataCapacity
//                                                         18  2  dataLength
//                                                         20  4  dataOffset
//
// The encoders write one record at a place the caller has checked to be inside its buffer.
#pragma once

#include <cstdint>

#include "common/le_bytes.h"

inline constexpr uint32_t CLASSIC_SIGNATURE = 0xFFFFFFFFu;
inline constexpr uint32_t CLASSIC_HEADER_SIZE = 20;
inline constexpr uint32_t CLASSIC_APP_SIZE = 20;
inline constexpr uint32_t CLASSIC_KEY_SIZE = 24;

// Link fields, for patching a record once the next one is placed.
inline constexpr uint32_t CLASSIC_HEADER_FIRST_APP = 4;
inline constexpr uint32_t CLASSIC_HEADER_FILE_END = 8;
inline constexpr uint32_t CLASSIC_APP_NEXT_APP = 0;
inline constexpr uint32_t CLASSIC_APP_FIRST_KEY = 4;
inline constexpr uint32_t CLASSIC_KEY_NEXT_KEY = 0;

inline void PutClassicHeader(uint8_t* p, uint32_t firstApp, uint32_t fileEnd) {
  PutU32(p + 0, CLASSIC_SIGNATURE);
  PutU32(p + 4, firstApp);
  PutU32(p + 8, fileEnd);
  PutU32(p + 12, 0);  // freeBytes
  PutU32(p + 16, 0);  // firstFree
}

// An application record without links yet.
inline void PutClassicApp(uint8_t* p, uint16_t nameLength, uint32_t nameOffset) {
  PutU32(p + 0, 0);            // nextApp
  PutU32(p + 4, 0);            // firstKey
  PutU32(p + 8, 0);            // reserved
  PutU16(p + 12, nameLength);  // nameCapacity
  PutU16(p + 14, nameLength);
  PutU32(p + 16, nameOffset);
}

// A key record without its nextKey link yet.
inline void PutClassicKey(uint8_t* p, uint16_t nameLength, uint32_t nameOffset, uint16_t dataLength,
                          uint32_t dataOffset) {
  PutU32(p + 0, 0);           // nextKey
  PutU32(p + 4, 0);           // reserved
  PutU16(p + 8, nameLength);  // nameCapacity
  PutU16(p + 10, nameLength);
  PutU32(p + 12, nameOffset);
  PutU16(p + 16, dataLength);  // dataCapacity
  PutU16(p + 18, dataLength);
  PutU32(p + 20, dataOffset);
}
