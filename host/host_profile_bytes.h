// Little-endian fields of the two profile file formats as the host's profile services read
// and write them. Reads are checked against the end of the buffer: a field that does not lie
// wholly inside it is never touched, and the reader says so instead.
#pragma once

#include <cstddef>
#include <cstdint>

// True and *value set when the width bytes at pos lie inside size bytes.
inline bool ReadProfileU32(const uint8_t* in, size_t size, uint64_t pos, uint32_t* value) {
  if (pos > size || size - pos < 4) return false;
  const uint8_t* p = in + pos;
  *value = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return true;
}

inline bool ReadProfileU16(const uint8_t* in, size_t size, uint64_t pos, uint16_t* value) {
  if (pos > size || size - pos < 2) return false;
  *value = static_cast<uint16_t>(in[pos] | (in[pos + 1] << 8));
  return true;
}

// Writers fill a buffer the encoder sized beforehand; REQUIRES: the field lies inside it.
inline void PutProfileU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline void PutProfileU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
