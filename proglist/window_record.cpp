/*
 * Converts a window's state, size and position to and from their stored bytes, field by field,
 * with height before width and y before x.
 */
#include "proglist/window_record.h"

#include <cstring>

#include "format/le_bytes.h"

namespace profkit {

void EncodeWindowSpec(const WindowSpec& w, uint8_t* out) {
  PutU16(out + 0, w.flags);
  PutU16(out + 2, static_cast<uint16_t>(w.height));
  PutU16(out + 4, static_cast<uint16_t>(w.width));
  PutU16(out + 6, static_cast<uint16_t>(w.y));
  PutU16(out + 8, static_cast<uint16_t>(w.x));
  std::memcpy(out + 10, w.reserved, sizeof w.reserved);
}

WindowSpec DecodeWindowSpec(const uint8_t* in) {
  WindowSpec w;
  w.flags = GetU16(in + 0);
  // The cast restores the sign: a height of -2 is stored as 0xFFFE and read back as -2.
  w.height = static_cast<int16_t>(GetU16(in + 2));
  w.width = static_cast<int16_t>(GetU16(in + 4));
  w.y = static_cast<int16_t>(GetU16(in + 6));
  w.x = static_cast<int16_t>(GetU16(in + 8));
  std::memcpy(w.reserved, in + 10, sizeof w.reserved);
  return w;
}

}  // namespace profkit
