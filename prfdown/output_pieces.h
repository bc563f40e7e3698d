// OutputPieces: the converter's output, built front to back in a buffer of fixed size and
// handed to the writer in pieces of exactly `piece` bytes (the last one shorter), so that
// the output of any size passes through memory that stays warm.
//
// The converter claims room for one record and its name and value at the end (Claim), fills
// it, and commits it (Commit); a commit that completes a piece writes that piece and keeps
// the rest. A link field of an earlier record is set with Patch: in the buffer while its
// bytes are still there, else remembered and written into the file by the patch writer once
// the last piece is out (FinishOutput). The converter names the one field that waits for a
// link known only later (an application's nextApp, set when the next application starts)
// with Hold: a piece holding it stays in the buffer while a second piece fills, so that
// the link is set in memory rather than written again into the file; only a field that a
// whole piece of output follows is patched late. The patches so stay few: the header's
// fileEnd, and one per piece of an application larger than a piece.
//
// Writing: write(bytes, size, &stored) hands one piece over and returns a host code;
// patch(offset, value) writes a 32-bit value at a file offset. A write that fails, or stores
// fewer bytes with HOST_OK, stops all further writing; the conversion goes on without it
// (the whole input is still checked) and the failure stays in writeError / shortWrite with
// the bytes stored in `written`. A failed patch write is a write failure as well (its
// shortness is reported as HOST_DISK_FULL).
//
// Without a writer the buffer is the whole output: Claim fails when the room is not there,
// and nothing is ever written or patched late.
//
// The buffer is borrowed. With a writer it must hold two pieces and the largest claim.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/host_error.h"

namespace profkit {

using OutputWriteFn =
    std::function<HostError(const uint8_t* bytes, uint32_t size, uint32_t* stored)>;
using OutputPatchFn = std::function<HostError(uint64_t offset, const uint8_t* bytes, uint32_t size,
                                              uint32_t* stored)>;

struct OutputPatch {
  uint64_t offset;
  uint32_t value;
};

struct OutputPieces {
  uint8_t* buffer = nullptr;
  size_t capacity = 0;
  size_t piece = 0;   // 0: no writer, the buffer is the whole output
  uint64_t base = 0;  // output offset of buffer[0]
  size_t used = 0;    // bytes in the buffer
  OutputWriteFn write;
  OutputPatchFn patch;
  std::vector<OutputPatch> late;  // links into bytes already written
  uint64_t hold = ~uint64_t{0};   // output offset of the field that waits for its link

  HostError writeError = HOST_OK;
  bool shortWrite = false;
  uint64_t written = 0;  // bytes stored by the piece writes
};

void InitOutputPieces(OutputPieces* o, uint8_t* buffer, size_t capacity, size_t piece,
                      OutputWriteFn write, OutputPatchFn patch);
// The whole output in buffer, nothing written.
void InitOutputInMemory(OutputPieces* o, uint8_t* buffer, size_t capacity);

inline uint64_t OutputEnd(const OutputPieces& o) {
  return o.base + o.used;
}
inline bool OutputFailed(const OutputPieces& o) {
  return o.writeError != HOST_OK || o.shortWrite;
}

// Room for count bytes at the end of the output, or nullptr when the buffer cannot hold them
// (only without a writer, or past the largest claim).
inline uint8_t* ClaimOutput(OutputPieces* o, size_t count) {
  if (count > o->capacity - o->used) return nullptr;
  return o->buffer + o->used;
}
// Writes out the whole pieces at the start of the buffer.
void WriteFullPieces(OutputPieces* o);
// The count bytes claimed last are part of the output.
inline void CommitOutput(OutputPieces* o, size_t count) {
  o->used += count;
  if (o->piece != 0 && o->used >= o->piece) WriteFullPieces(o);
}
// Sets the 32-bit little-endian field at output offset `offset` (already committed).
void PatchOutput(OutputPieces* o, uint64_t offset, uint32_t value);
// The field at offset (committed, or in the claim being filled) will be patched later;
// replaces the field held before.
inline void HoldOutput(OutputPieces* o, uint64_t offset) {
  o->hold = offset;
}
// Writes the last piece and then the late patches. Returns false when any write failed
// (now or before).
bool FinishOutput(OutputPieces* o);

}  // namespace profkit
