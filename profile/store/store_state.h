// Process-wide state shared by the store and the profile service above it.
//
// The store sits below the service, yet reads three things the service owns: the status
// word (the error code of the running request), the write-through bit of the service
// option word, and which open profile is current (its file image). They live here, in the
// lowest layer that uses them; the service sets them (SetServiceOptions, selecting the
// current entry) and reads the status word back.
//
// FileImage is the store's part of an open-profile entry: the service embeds one in each
// entry and points CurrentImage() at the entry it serves.
#pragma once

#include <cstdint>

#include "host/host_file.h"
#include "host/host_memory.h"
#include "profile/store/prf_errors.h"

constexpr uint32_t SERVICE_OPTION_WRITE_THROUGH = 0x4000;
constexpr uint32_t IMAGE_CAPACITY = 65535;  // bytes at 65535 and beyond always come from the file

struct FileImage {
  uint32_t imageLength = 0;       // leading file bytes held in data (never above 65535)
  HostBlock data;                 // image block; data.size() >= imageLength
  uint32_t knownFileLength = 0;   // length the store believes the file has
  uint16_t flushedOnce = 0;       // 1 once the first write since open was flushed
  HostFile imageHandle = HOST_NO_FILE;  // file this image belongs to; 0 while none
};

struct StoreState {
  uint16_t statusWord = 0;                                // 0 = no error
  uint32_t optionWord = SERVICE_OPTION_WRITE_THROUGH;     // service option word
  FileImage* current = nullptr;                           // image of the current entry
};

// The one instance of the process.
StoreState& Store();
