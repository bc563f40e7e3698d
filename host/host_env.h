// Settings of the emulated host, read from the ZEL_ environment variables (the only place
// they are read) with the defaults of a release 2.1 host:
//   ZEL_VERSION   "major.minor" (high byte . low byte) or a plain decimal number; 20.10
//   ZEL_CODEPAGE  process code page; 850
// A malformed value falls back to the default.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_error.h"

namespace profkit {

// Host version number: high byte major, low byte minor (20.10 -> 0x140A = 5130).
uint16_t HostVersion();
// Current process code page; 0 when the host reports none.
uint16_t HostCodePage();
// Double-byte lead-byte ranges of a code page, as pairs (first, last) ended by a 0,0 pair,
// written into out. Fails with HOST_INVALID_PARAMETER (out untouched beyond size) when the
// list with its terminator does not fit size bytes. Single-byte pages yield just 0,0.
HostError HostDbcsRanges(uint16_t codePage, uint8_t* out, size_t size);
// Current drive number (1 = A). Linux has no drive letters: always 3 (C).
uint16_t HostCurrentDrive();

}  // namespace profkit
