// Finding applications and keys by name, and creating an application.
//
// Names passed in are NUL-terminated byte strings, compared byte for byte and
// case-sensitively with the stored ones. A stored name matches only when its stored length
// (capped at 1025) equals the caller's length plus one and the bytes up to the stored NUL
// are equal; so a name of more than 1024 characters never matches anything.
//
// Every call clears the status word on entry. "Not found" is a failure with the status word
// left at 0; a failed read or a broken link (store_links.h) is a failure with
// PRF_FILE_IO_FAILED. Record copies and offsets are written only on success.
// Not reentrant within an engine: its 1025-byte buffer (StoreState::nameBuffer) holds a
// stored name during a comparison.
#pragma once

#include <cstdint>

#include "format/classic_records.h"
#include "host/host_file.h"

namespace profkit {

constexpr uint32_t NAME_COMPARE_LIMIT = 1025;

// Compares the caller's name with the stored name (storedLength bytes at storedOffset).
// Nothing is read when the lengths differ. A failed read counts as no match and leaves
// PRF_FILE_IO_FAILED; so does a stored name outside [20, fileEnd) when fileEnd is given.
bool NameMatches(HostFile file, const char* name, uint16_t storedLength, uint32_t storedOffset,
                 uint32_t fileEnd = 0xFFFFFFFFu);

// Walks the application chain for name. On a match reads the record again into *app and
// stores its offset in *appOffset. fileEnd (optional) receives the header's fileEnd.
bool FindApp(HostFile file, const char* name, AppRecord* app, uint32_t* appOffset,
             uint32_t* fileEnd = nullptr);

// FindApp, then the key chain of that application. On a match reads the key record again
// into *key and stores its offset in *keyOffset. fileEnd as for FindApp.
bool FindKey(HostFile file, const char* appName, const char* keyName, KeyRecord* key,
             uint32_t* keyOffset, uint32_t* fileEnd = nullptr);

// Finds the application or creates it at the end of the chain (firstApp set when the
// profile had none), stores its name (rewritten in place when it fits the name block, else
// in a new block) and writes the record. A name of 65535 bytes or more fails with
// PRF_INVALID_PARAMETER before anything is written.
bool FindOrAddApp(HostFile file, const char* name, AppRecord* app, uint32_t* appOffset);

}  // namespace profkit
