// The table of open profiles: which files the service has open, under which handle, with
// the file image the store reads them through.
//
// Handles 1..count index the table; entry 0 exists from StartProfileEngine on and is never
// handed out, so a handle of 0 names nothing. count only grows, up to PROFILE_TABLE_LIMIT;
// an entry whose reference count is 0 is free and may be reused. The steps that fill,
// validate and release entries belong to the open and close handlers.
//
// Ownership: the service owns the table and every entry; an entry's file handle and image
// are owned by the entry while its reference count is not 0. Room for every entry is there
// from the start, so an entry never moves: the current-entry reference of the service state
// and the store's image pointer (Store().current) stay valid however the count grows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/host_file.h"
#include "profile/store/store_state.h"

namespace profkit {

// Profile handles (32-bit).
constexpr uint32_t PROFILE_ANY = 0;               // replaced by PROFILE_USER before sending
constexpr uint32_t PROFILE_USER = 0xFFFFFFFFu;    // no file is bound to it in this engine
constexpr uint32_t PROFILE_SYSTEM = 0xFFFFFFFEu;  // likewise

constexpr uint16_t PROFILE_TABLE_LIMIT = 60;     // entries that can ever be created
constexpr size_t PROFILE_FILE_NAME_SIZE = 1024;  // name area of an entry, with its NUL

struct OpenProfileEntry {
  uint16_t refCount = 0;                       // open references; 0 = entry free
  HostFile fileHandle = HOST_NO_FILE;          // host handle of the open file
  FileImage image;                             // the store's image fields of this file
  char fileName[PROFILE_FILE_NAME_SIZE] = {};  // exactly as opened; "" while free
  uint16_t drive = 0;                          // 1 = A, 2 = B, ...; for the free-space check
};

struct OpenProfileTable {
  std::array<OpenProfileEntry, PROFILE_TABLE_LIMIT + 1> entries;  // [0] is never used
  uint16_t count = 0;  // entries created so far: valid indexes are 1..count
};

}  // namespace profkit
