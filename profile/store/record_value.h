// Reading and writing one key's value.
//
// Both clear the status word on entry; on failure it holds the code of the step that
// failed, or 0 for "not found" (ReadKeyData of a missing application or key).
//
// ReadKeyData: *size is in/out. A size above the value's length is lowered to it; a
//   smaller one is kept and the value is cut to it (still success). The buffer must hold
//   *size bytes.
// WriteKeyData: creates the application (at the end of the chain) and the key (at the end
//   of its application's key chain) as needed, then stores the value: in place when it
//   fits the key's value block (the block never shrinks), else in a new block of exactly
//   length bytes after the old one was given back. The whole call is one unit
//   (store_unit.h): on success every change is written, on failure none is. Names of 65535 bytes or
//   more fail with PRF_INVALID_PARAMETER; a null name or a null value with a length fails so too.
#pragma once

#include <cstdint>

#include "host/host_file.h"

namespace profkit {

bool ReadKeyData(HostFile file, const char* appName, const char* keyName, void* buffer,
                 uint16_t* size);
bool WriteKeyData(HostFile file, const char* appName, const char* keyName, const void* value,
                  uint16_t length);

}  // namespace profkit
