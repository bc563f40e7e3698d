// The classic profile file format, read and written whole by the host's profile services.
// The records and their layouts are the format's (format/classic_records.h); the chains are
// followed by its walker (format/classic_walk.h).
//
// The reader follows the chains from firstApp and checks every record, name and value
// against the file before it reads them; the free list is not read (its space is simply not
// carried over). A file is refused when an offset points into the header or out of the
// file, when a chain comes back to a record it passed, when a name is empty, and when the
// records, names and values it reaches add up to more bytes than the file has: in a
// well-formed file none of them overlap, so that sum bounds what one file can make the
// reader copy (chains that run into each other, values that share one block).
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

namespace profkit {

// Reads size bytes (at least one) of a classic file into *data (replaced). kBadFormat when
// it is not well formed; *data is then unspecified.
HostProfileStatus DecodeClassicProfile(const uint8_t* in, size_t size, HostProfileData* data);
// Lays out data into *out (resized through HostResizeBlock). kTooLarge when the file would
// exceed HOST_PROFILE_MAX_FILE, kNoMemory when the block cannot be had.
HostProfileStatus EncodeClassicProfile(const HostProfileData& data, HostBlock* out);

}  // namespace profkit
