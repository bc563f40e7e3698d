// A program's window: its state flags, position and size, as a description record and a
// ProgramInfo buffer store it (18 bytes, little-endian):
//   0 flags (u16) | 2 height (s16) | 4 width (s16) | 6 y (s16) | 8 x (s16) | 10 reserved (8)
// Encoded and decoded only here, never by casting a struct over the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace profkit {

constexpr uint16_t XYF_NOAUTOCLOSE = 0x8000;
constexpr uint16_t XYF_MAXIMIZED = 0x0800;
constexpr uint16_t XYF_MINIMIZED = 0x0400;
constexpr uint16_t XYF_INVISIBLE = 0x0010;
constexpr uint16_t XYF_NORMAL = 0x0008;

constexpr size_t WINDOW_SPEC_SIZE = 18;

struct WindowSpec {
  uint16_t flags = 0;
  int16_t height = 0;
  int16_t width = 0;
  int16_t y = 0;
  int16_t x = 0;
  uint8_t reserved[8] = {};
};
// Both move exactly WINDOW_SPEC_SIZE bytes; the reserved bytes travel unchanged.
void EncodeWindowSpec(const WindowSpec& w, uint8_t* out);
WindowSpec DecodeWindowSpec(const uint8_t* in);

}  // namespace profkit
