// Reading a whole file into memory for prftool's read-only commands (dump, get, check).
//
// The file is opened read-only without deny-write, so a file another program holds open
// for writing can still be looked at. Files larger than kMaxFileBytes are refused: profile
// offsets are 32-bit, and prftool keeps the whole file in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/host_error.h"

constexpr uint64_t kMaxFileBytes = 0xFFFFFFFFull;

struct FileBytes {
  HostError error = HOST_OK;  // HOST_OK, or the host's code for what failed
  std::string reason;         // one line, when error is not HOST_OK
  std::string bytes;
};

FileBytes ReadFileBytes(const char* path);

// The reason to give for a file in the newer record-tagged format (it starts with the
// magic 0xAABBCCDD, bytes DD CC BB AA), which prftool does not read or edit; "" for any
// other file.
std::string NewerFormatReason(std::string_view bytes);

// True when the path names an existing file (not a directory).
bool FileExists(const char* path);

// A short text for a host error code ("no such file", "access denied", ...).
std::string HostErrorText(HostError error);
