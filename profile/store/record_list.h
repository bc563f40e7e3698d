// Listing application and key names, and the buffer sizes such lists need.
//
// A list is the names one after the other, each with its NUL, then one more NUL. Empty
// names (stored length 1) and names without a block are left out. *size is in/out: in, the
// buffer size S (16-bit); out, the bytes of the names with their NULs, without the final
// NUL. Every call clears the status word on entry.
//
// ListAppNames: an empty profile yields two NULs and size 1 (S of 0 or 1 fails with
//   PRF_INVALID_PARAMETER). When the names and the final NUL do not fit, the call fails
//   with PRF_BUFFER_TOO_SMALL and size 0; the buffer then holds a cut list. A buffer exactly
//   as large as the names with their NULs (one byte short of AppNamesSize) does not fit,
//   and neither does one that leaves a single byte after a name with more names to come.
// ListKeyNames: as ListAppNames over one application's keys. A null application name
//   fails with PRF_INVALID_PARAMETER; a missing application yields two NULs, size 1 and
//   failure with PRF_NOT_FOUND; an application without keys yields two NULs, size 1 and
//   success (both need S >= 2, else PRF_INVALID_PARAMETER).
// AppNamesSize / KeyNamesSize: the sum of the stored name lengths plus one: exactly the
//   buffer size with which a non-empty list fits. A sum above 65535 does not fit the result:
//   0 with PRF_BUFFER_TOO_SMALL (such a list cannot be listed through a 16-bit buffer
//   either). 0 for an empty profile, a missing application or one without keys (while those
//   lists need 2 bytes).
//   KeyNamesSize of a null name: 0 with PRF_INVALID_PARAMETER. A failed read gives 0 with
//   PRF_FILE_IO_FAILED.
// On a failed read the list calls fail with PRF_FILE_IO_FAILED and size 0.
#pragma once

#include <cstdint>

#include "host/host_file.h"

namespace profkit {

bool ListAppNames(HostFile file, void* buffer, uint16_t* size);
bool ListKeyNames(HostFile file, const char* appName, void* buffer, uint16_t* size);
uint16_t AppNamesSize(HostFile file);
uint16_t KeyNamesSize(HostFile file, const char* appName);

}  // namespace profkit
