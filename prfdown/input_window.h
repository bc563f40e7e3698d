// InputWindow: the converter's view of its input, read front to back in pieces, so that a
// profile of any size is converted in a buffer of fixed size.
//
// The window holds a run of the input's bytes [start, start + held). Need(pos, count) makes
// the bytes [pos, pos + count) available, cut at the end of the input: it keeps what is held
// from pos on, moves it to the front of the buffer and reads on until count bytes or the
// end of the input are there. Positions only move forward: bytes before pos are given up.
// count must not exceed the buffer's capacity less one read piece.
//
// Reading goes through read, called with a room and its size; it returns a host code and
// sets the bytes it stored. Fewer bytes than asked with HOST_OK means the input ended
// early. Either makes Need fail; the first failure stays in error (and shortRead), and
// every later Need fails at once.
//
// An input held whole in memory needs no reading: the window then is the input itself
// (InitInputWindowOver) and Need only checks bounds.
//
// The buffer is borrowed and must outlive the window; pointers Need returns stay valid
// until the next Need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "host/host_error.h"

namespace profkit {

using InputReadFn = std::function<HostError(uint8_t* room, uint32_t size, uint32_t* got)>;

struct InputWindow {
  uint8_t* buffer = nullptr;
  size_t capacity = 0;
  uint32_t piece = 0;  // bytes asked of one read (at most; less near the end)
  uint64_t size = 0;   // bytes of the whole input
  uint64_t start = 0;  // input offset of buffer[0]
  size_t held = 0;     // bytes of the input in the buffer
  InputReadFn read;    // empty when the buffer is the whole input
  HostError error = HOST_OK;
  bool shortRead = false;  // a read came back with fewer bytes and no error
  uint64_t readEnd = 0;    // input bytes read so far
};

// A window over size input bytes that reads with read into buffer (capacity bytes, which
// must exceed piece).
void InitInputWindow(InputWindow* w, uint8_t* buffer, size_t capacity, uint32_t piece,
                     uint64_t size, InputReadFn read);
// A window that is the whole input, held in memory.
void InitInputWindowOver(InputWindow* w, const uint8_t* input, size_t size);

// Bytes available from pos: min(count, size - pos) of them at *at, with the count in
// *available; false when reading failed (see error).
bool NeedInput(InputWindow* w, uint64_t pos, size_t count, const uint8_t** at, size_t* available);

// Reads (and drops) the rest of the input, so that a read failure past the point where the
// conversion stopped is still found. Returns the window's error state as Need would.
bool DrainInput(InputWindow* w);

}  // namespace profkit
