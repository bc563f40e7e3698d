// The steps on the open-profile table (open_profile_table.h) that the open and close
// handlers take, and the handle check every profile handler starts with.
//
// Indexes are entry numbers 1..count; entry 0 is never handed out, filled or referenced.
// A step given an index above the count (or 0) changes nothing and answers 0. The table
// itself, and the entries, belong to the service (Service().profiles); these steps run
// only inside a profile request, under the service lock.
#pragma once

#include <cstdint>

#include "host/host_file.h"
#include "profile/service/open_profile_table.h"

namespace profkit {

// A free entry: the highest index in 1..count whose reference count is 0; when none is
// free and fewer than PROFILE_TABLE_LIMIT entries exist, a new one (the count grows by
// one). 0 when the table is full.
uint16_t AllocProfileSlot();

// Fills entry index for a newly opened file: one reference, the name exactly as given
// (at most PROFILE_FILE_NAME_SIZE - 1 bytes of it), the host handle, an empty image and
// drive 0. 0 when the index names no entry, else 1.
uint16_t InitProfileSlot(uint16_t index, const char* fileName, HostFile file);

// Frees the entry: reference count 0, empty name. The file and image are the caller's to
// close and give back. 0 when the index names no entry, else 1.
uint16_t ReleaseProfileSlot(uint16_t index);

// One more reference; returns the new count. 0, with nothing changed, when the index names
// no entry or the count is already 65535.
uint16_t AddProfileRef(uint16_t index);

// One reference fewer; returns the count left. 0 when the index names no entry or the
// entry is free, and also when this was the last reference.
uint16_t DropProfileRef(uint16_t index);

// True when the handle is not 0, its low 16 bits are at most the count, and that entry is
// in use. PROFILE_USER and PROFILE_SYSTEM never are.
bool IsValidProfileHandle(uint32_t handle);

// The entry of a handle that passed IsValidProfileHandle (low 16 bits index the table).
OpenProfileEntry& ProfileEntry(uint32_t handle);

// The first index in 1..count whose stored name equals fileName byte for byte (same
// length, case-sensitive); 0 when none does, and always for an empty name.
uint16_t FindProfileByName(const char* fileName);

}  // namespace profkit
