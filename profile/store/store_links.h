// INTERNAL to profile/store: reading records at offsets taken from the file, and walking
// chains of them, with every link checked before it is followed.
//
// A profile file is outside input. Its links are trusted only this far:
//   - a link is followed only when the whole block it names lies in [20, fileEnd), i.e.
//     outside the header and inside the file the header describes;
//   - a chain walk ends: one that comes back to a record it passed, or that takes more
//     steps than the file could hold records of its size, fails.
// Every such failure is reported as a failed read, PRF_FILE_IO_FAILED in the status word,
// so that callers stop exactly as they do when the host read fails. On well-formed files
// none of these checks fires, and they add no reads or writes.
#pragma once

#include <cstdint>

#include "format/classic_records.h"
#include "format/loop_guard.h"
#include "host/host_file.h"

namespace profkit {

// True when [offset, offset + size) lies wholly in [20, fileEnd). Otherwise sets the status
// word to PRF_FILE_IO_FAILED and returns false.
bool CheckBlock(uint32_t offset, uint32_t size, uint32_t fileEnd);

// State of one walk along a chain of records of one size. ChainStep(guard, link) must be
// called with each record offset before the record is read; it fails (status
// PRF_FILE_IO_FAILED) when the link is out of bounds, when the walk returns to an offset it
// passed (the format's loop guard, format/loop_guard.h: only offsets are compared, so no
// record is read twice), or when there have been more steps than fileEnd / recordSize (a
// chain of overlapping records longer than the file could hold).
struct ChainGuard {
  uint32_t fileEnd = 0;
  uint32_t recordSize = 1;
  uint32_t steps = 0;
  LoopGuard loop;
};

inline ChainGuard MakeChainGuard(uint32_t fileEnd, uint32_t recordSize) {
  ChainGuard g;
  g.fileEnd = fileEnd;
  g.recordSize = recordSize;
  return g;
}

bool ChainStep(ChainGuard& guard, uint32_t link);

// Record access through StoreRead/StoreWrite (status word as they leave it).
bool ReadHeader(HostFile file, ProfileHeader& h);              // all 20 bytes
bool WriteChainHeader(HostFile file, const ProfileHeader& h);  // bytes 0..7 only
bool ReadSpaceHeader(HostFile file, SpaceHeader& h);
bool WriteSpaceHeader(HostFile file, const SpaceHeader& h);
bool ReadAppRecord(HostFile file, uint32_t offset, AppRecord& r);
bool WriteAppRecord(HostFile file, uint32_t offset, const AppRecord& r);
bool ReadKeyRecord(HostFile file, uint32_t offset, KeyRecord& r);
bool WriteKeyRecord(HostFile file, uint32_t offset, const KeyRecord& r);
bool ReadFreeDescriptor(HostFile file, uint32_t offset, FreeDescriptor& d);
bool WriteFreeDescriptor(HostFile file, uint32_t offset, const FreeDescriptor& d);

}  // namespace profkit
