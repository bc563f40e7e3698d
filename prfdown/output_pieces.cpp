#include "prfdown/output_pieces.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "format/le_bytes.h"

namespace profkit {

void InitOutputPieces(OutputPieces* o, uint8_t* buffer, size_t capacity, size_t piece,
                      OutputWriteFn write, OutputPatchFn patch) {
  *o = OutputPieces{};
  o->buffer = buffer;
  o->capacity = capacity;
  o->piece = piece;
  o->write = std::move(write);
  o->patch = std::move(patch);
}

void InitOutputInMemory(OutputPieces* o, uint8_t* buffer, size_t capacity) {
  *o = OutputPieces{};
  o->buffer = buffer;
  o->capacity = capacity;
}

namespace {

// Hands count bytes from the buffer's start to the writer, unless writing has stopped.
void WriteOut(OutputPieces* o, size_t count) {
  if (OutputFailed(*o) || count == 0) return;
  uint32_t stored = 0;
  HostError err = o->write(o->buffer, static_cast<uint32_t>(count), &stored);
  o->written += stored;
  if (err != HOST_OK) {
    o->writeError = err;
  } else if (stored != count) {
    o->shortWrite = true;
  }
}

}  // namespace

void WriteFullPieces(OutputPieces* o) {
  // Invariant: with a writer, less than two pieces wait in the buffer between records, and
  // more than one only while the first holds the field that waits for its link.
  while (o->used >= o->piece) {
    const bool held = o->hold >= o->base && o->hold < o->base + o->piece;
    if (held && o->used < 2 * o->piece) break;
    WriteOut(o, o->piece);
    o->used -= o->piece;
    std::memmove(o->buffer, o->buffer + o->piece, o->used);
    o->base += o->piece;
  }
}

void PatchOutput(OutputPieces* o, uint64_t offset, uint32_t value) {
  if (offset >= o->base) {
    PutU32(o->buffer + (offset - o->base), value);
  } else {
    o->late.push_back(OutputPatch{offset, value});
  }
}

bool FinishOutput(OutputPieces* o) {
  if (o->piece == 0) return true;
  // Whole pieces first (the buffer may hold more than one), then the rest.
  o->hold = ~uint64_t{0};
  WriteFullPieces(o);
  WriteOut(o, o->used);
  o->base += o->used;
  o->used = 0;
  // In file order, so that the writes move forward through the file.
  std::sort(o->late.begin(), o->late.end(),
            [](const OutputPatch& a, const OutputPatch& b) { return a.offset < b.offset; });
  for (const OutputPatch& p : o->late) {
    if (OutputFailed(*o)) break;
    uint8_t field[4];
    PutU32(field, p.value);
    uint32_t stored = 0;
    HostError err = o->patch(p.offset, field, sizeof field, &stored);
    if (err == HOST_OK && stored != sizeof field) err = HOST_DISK_FULL;
    if (err != HOST_OK) o->writeError = err;
  }
  return !OutputFailed(*o);
}

}  // namespace profkit
