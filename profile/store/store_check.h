// Structural check of a whole classic profile file, given as bytes in memory.
//
// Used by the service (profile_check.h, which hands it on to the tools through the door) and
// the store's tests. It reads only the bytes it is given,
// follows no link before checking it, visits every record at most once, and so ends and
// stays inside the buffer whatever the bytes hold.
//
// What it verifies, each failure reported as one problem with the file offset it concerns
// (the offset of the field holding a bad link, or the start of the block at fault):
//   - the header: present (20 bytes), signature 0xFFFFFFFF, fileEnd at least 20 and equal
//     to the file length;
//   - every link and offset: the block it names lies outside the header and inside
//     [20, fileEnd) and inside the file's bytes; an offset beside a length of 0 (a value
//     without a block) is 0 or lies in [20, fileEnd);
//   - no loop in the application chain, in a key chain or in the free list, and no record
//     reached twice (a key chain running into another one);
//   - names: length at least 1, capacity equal to length, last byte NUL;
//   - values: dataLength at most dataCapacity;
//   - free list: non-empty descriptors in strictly ascending blockStart order, each with a
//     block of at least one byte; empty descriptors with blockStart and blockSize 0 and
//     isEmpty 0 or 1; freeBytes equal to the sum of the non-empty blockSize values;
//   - no record, name, value, descriptor or free block overlapping another.
// As information (not problems) it counts the records and the bytes in [20, fileEnd) that
// belong to nothing: space lost by earlier writers, or the single zero byte another writer
// of this format leaves after every name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace profkit {

// The kind of record a problem's offset lies in: the header, an application record (or its
// name), a key record (or its name or value), a free descriptor (or its free block).
enum class CheckRecordKind { kHeader, kApplication, kKey, kFreeDescriptor };

struct CheckProblem {
  uint32_t offset = 0;
  std::string message;
  CheckRecordKind kind = CheckRecordKind::kHeader;
};

struct CheckReport {
  bool readable = false;  // false: too short to hold the header; nothing else was checked
  std::vector<CheckProblem> problems;
  uint32_t applications = 0;
  uint32_t keys = 0;
  uint32_t descriptors = 0;  // on the free list, empty ones included
  uint32_t emptyDescriptors = 0;
  uint64_t freeBlockBytes = 0;  // sum of blockSize over the non-empty descriptors
  uint64_t unownedBytes = 0;    // bytes in [20, min(fileEnd, length)) owned by nothing
  uint32_t unownedRanges = 0;   // maximal runs of such bytes

  bool sound() const { return readable && problems.empty(); }
};

CheckReport CheckProfileBytes(const uint8_t* bytes, size_t size);

}  // namespace profkit
