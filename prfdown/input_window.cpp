#include "prfdown/input_window.h"

#include <cstring>
#include <utility>

namespace profkit {

void InitInputWindow(InputWindow* w, uint8_t* buffer, size_t capacity, uint32_t piece,
                     uint64_t size, InputReadFn read) {
  *w = InputWindow{};
  w->buffer = buffer;
  w->capacity = capacity;
  w->piece = piece;
  w->size = size;
  w->read = std::move(read);
}

void InitInputWindowOver(InputWindow* w, const uint8_t* input, size_t size) {
  *w = InputWindow{};
  // Never written through: a window without a read function only hands out pointers.
  w->buffer = const_cast<uint8_t*>(input);
  w->capacity = size;
  w->size = size;
  w->held = size;
  w->readEnd = size;
}

namespace {

bool Failed(const InputWindow* w) {
  return w->error != HOST_OK || w->shortRead;
}

// One read into the free room at the end of the buffer, at most one piece.
bool ReadPiece(InputWindow* w) {
  uint64_t left = w->size - w->readEnd;
  size_t room = w->capacity - w->held;
  uint32_t ask = static_cast<uint32_t>(left < w->piece ? left : w->piece);
  if (ask > room) ask = static_cast<uint32_t>(room);
  uint32_t got = 0;
  HostError err = w->read(w->buffer + w->held, ask, &got);
  w->held += got;
  w->readEnd += got;
  if (err != HOST_OK) {
    w->error = err;
    return false;
  }
  if (got != ask) {
    w->shortRead = true;
    return false;
  }
  return true;
}

}  // namespace

bool NeedInput(InputWindow* w, uint64_t pos, size_t count, const uint8_t** at, size_t* available) {
  *at = w->buffer;
  *available = 0;
  if (pos > w->size || pos < w->start) return false;
  uint64_t left = w->size - pos;
  size_t want = left < count ? static_cast<size_t>(left) : count;
  if (pos >= w->start && pos + want <= w->start + w->held) {
    *at = w->buffer + (pos - w->start);
    *available = want;
    return true;
  }
  if (!w->read || Failed(w)) return false;
  // Keep what is held from pos on; the window only moves forward.
  size_t keep = 0;
  if (pos < w->start + w->held) {
    size_t from = static_cast<size_t>(pos - w->start);
    keep = w->held - from;
    std::memmove(w->buffer, w->buffer + from, keep);
  }
  w->start = pos;
  w->held = keep;
  // Read whole pieces while they fit, so that the reads stay large and few.
  while (w->held < want || (w->capacity - w->held >= w->piece && w->readEnd < w->size)) {
    if (!ReadPiece(w)) return false;
    if (w->readEnd == w->size) break;
  }
  *at = w->buffer;
  *available = want;
  return true;
}

bool DrainInput(InputWindow* w) {
  if (!w->read) return true;
  while (!Failed(w) && w->readEnd < w->size) {
    w->start = w->readEnd;
    w->held = 0;
    if (!ReadPiece(w)) break;
  }
  return !Failed(w);
}

}  // namespace profkit
