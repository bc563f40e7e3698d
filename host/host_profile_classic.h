// The classic profile file format, read and written whole by the host's profile services.
//
//   header (20 bytes at 0)        application record (20)       key record (24)
//   0  4 signature 0xFFFFFFFF     0  4 nextApp                  0  4 nextKey
//   4  4 firstApp (0: none)       4  4 firstKey (0: none)       4  4 reserved
//   8  4 fileEnd                  8  4 reserved                 8  2 nameCapacity
//  12  4 freeBytes               12  2 nameCapacity            10  2 nameLength (with NUL)
//  16  4 firstFree               14  2 nameLength (with NUL)   12  4 nameOffset
//                                16  4 nameOffset              16  2 dataCapacity
//                                                              18  2 dataLength
//                                                              20  4 dataOffset (0: none)
//
// All offsets are absolute and little-endian; 0 means none. The reader follows the chains
// from firstApp and checks every record, name and value against the file before it reads
// them; the free list is not read (its space is simply not carried over). A file is refused
// when an offset points into the header or out of the file, when a name is empty, and when
// the records, names and values it reaches add up to more bytes than the file has: in a
// well-formed file none of them overlap, so that sum bounds every walk (a chain that loops
// back on itself always exceeds it) and what one file can make the reader copy.
//
// The writer lays a profile out from scratch, the way a store that never deleted anything
// does: the header, then per application its record and name, then per key its record, its
// name and its value. Capacities equal lengths, there is no free list, and a key with an
// empty value has dataOffset 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_memory.h"
#include "host/host_profile.h"
#include "host/host_profile_model.h"

constexpr size_t HOST_CLASSIC_HEADER_SIZE = 20;

// Reads size bytes (at least one) of a classic file into *data (replaced). kBadFormat when
// it is not well formed; *data is then unspecified.
HostProfileStatus DecodeClassicProfile(const uint8_t* in, size_t size, HostProfileData* data);
// Lays out data into *out (resized through HostResizeBlock). kTooLarge when the file would
// exceed HOST_PROFILE_MAX_FILE, kNoMemory when the block cannot be had.
HostProfileStatus EncodeClassicProfile(const HostProfileData& data, HostBlock* out);
