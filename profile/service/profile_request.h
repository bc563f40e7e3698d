// The request record of the profile engine: every operation on a profile, and every
// program-list operation, travels as a ProfileRequest naming a request code and pointing at
// the argument block of that code.
//
// Ownership: the sender owns the request, its argument block and everything they point at.
// For the profile requests (51-55) that is the request work area (request_layout.h) or the
// separate value block, never the caller's memory; the program-list clients build theirs in
// their own memory. A handler only reads the inputs and writes the cells.
//
// Cells are values the handler writes and the sender reads back. They sit in request memory
// at whatever offset the layout gives, so they are reached through Cell16/Cell32, which load
// and store little-endian bytes and never form a misaligned pointer.
#pragma once

#include <cstdint>

#include "format/le_bytes.h"

namespace profkit {

// --- request codes (only the low 16 bits of a request's code are examined) -------------------
constexpr uint16_t RQ_READ_TITLES = 34;
constexpr uint16_t RQ_INSERT_PROGRAM = 35;
constexpr uint16_t RQ_ALTER_ENTRY = 36;
constexpr uint16_t RQ_DROP_PROGRAM = 38;
constexpr uint16_t RQ_ENSURE_GROUP = 40;
constexpr uint16_t RQ_QUERY_SIZE = 51;
constexpr uint16_t RQ_QUERY_DATA = 52;
constexpr uint16_t RQ_WRITE_DATA = 53;
constexpr uint16_t RQ_OPEN_PROFILE = 54;
constexpr uint16_t RQ_CLOSE_PROFILE = 55;

// The request header. The declared size is what the sender states for the argument block
// of its code (DeclaredArgBlockSize); nothing reads it back.
struct ProfileRequest {
  uint32_t argBlockSize = 0;
  uint32_t code = 0;
  void* argBlock = nullptr;
};

// Declared argument-block size of a request code in the engine's 32-bit layout (pointers
// and cells 4 bytes): 24, 28, 28, 16, 12 for codes 51-55; 28, 20, 20, 16, 17 for the
// program-list codes 34, 35, 36, 38, 40; 0 for a code without a handler.
uint32_t DeclaredArgBlockSize(uint16_t code);

// A 16-bit cell in request memory.
struct Cell16 {
  uint8_t* at = nullptr;
  uint16_t Get() const { return GetU16(at); }
  void Set(uint16_t value) const { PutU16(at, value); }
};

// A 32-bit cell in request memory.
struct Cell32 {
  uint8_t* at = nullptr;
  uint32_t Get() const { return GetU32(at); }
  void Set(uint32_t value) const { PutU32(at, value); }
};

// --- argument blocks of the profile requests ---------------------------------------------------
// Fields in the order of the engine's layout; a null name means "absent" (see the handlers
// for what each combination asks). Result cell: 1 = success, 0 = failure; the senders do not
// preset it, every profile handler writes it. Error cell: cleared by the sender; the profile
// handlers never write it (their codes stay in the status word).

// RQ_QUERY_SIZE (51), declared size 24.
struct QuerySizeArgs {
  uint32_t profile = 0;
  const char* appName = nullptr;
  const char* keyName = nullptr;
  Cell32 sizeCell;
  Cell16 resultCell;
  Cell32 errorCell;
};

// RQ_QUERY_DATA (52), declared size 28. lengthCell: in = buffer size, out = bytes returned.
struct QueryDataArgs {
  uint32_t profile = 0;
  const char* appName = nullptr;
  const char* keyName = nullptr;
  uint8_t* buffer = nullptr;
  Cell32 lengthCell;
  Cell16 resultCell;
  Cell32 errorCell;
};

// RQ_WRITE_DATA (53), declared size 28. valueLength is the value itself, not a cell.
struct WriteDataArgs {
  uint32_t profile = 0;
  const char* appName = nullptr;
  const char* keyName = nullptr;
  const uint8_t* value = nullptr;
  uint32_t valueLength = 0;
  Cell16 resultCell;
  Cell32 errorCell;
};

// RQ_OPEN_PROFILE (54), declared size 16. The handler always writes the handle cell.
struct OpenProfileArgs {
  uint32_t reserved = 0;  // the first argument of OpenProfile; travels, never read
  const char* fileName = nullptr;
  bool toRead = false;  // OpenProfileToRead: read access and the shared lock, nothing created
  Cell32 handleCell;
  Cell32 errorCell;
};

// RQ_CLOSE_PROFILE (55), declared size 12.
struct CloseProfileArgs {
  uint32_t profile = 0;
  Cell16 resultCell;
  Cell32 errorCell;
};

}  // namespace profkit
