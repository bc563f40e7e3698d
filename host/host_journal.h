// The rollback journal of a classic profile file: the bytes a unit of changes is about to
// overwrite, kept beside the profile (PROFILE + "-journal") until the unit is safely in the
// file, so that a unit cut short by a failure, a kill or a crash can be undone.
//
// Layout (little-endian; docs/format.md has the same table):
//   offset size field
//   0      8    magic "PRFJRNL2"; all zero once the journal has been invalidated
//   8      8    device of the profile file the journal belongs to
//   16     8    inode of that file
//   24     4    originalLength: the profile's length before the unit
//   28     4    rangeCount
//   32     4    payloadBytes: the sum of the ranges' lengths
//   36     4    newLength: the profile's length after the unit
//   40     8    afterChecksum: FNV-1a 64 over the bytes the unit leaves in the file: for each
//               range in order its bytes below newLength, then the bytes from
//               originalLength to newLength when the unit grew the file
//   48     ...  rangeCount times { offset u32, length u32, length bytes of the original file }
//   end    8    checksum: FNV-1a 64 over every byte before it
// A journal is valid only when every field above is consistent, the checksum holds and the
// device and inode are those of the profile beside it. Anything else was never complete
// (the profile was not touched by it) or belongs to a file that has since been replaced.
// A valid journal whose profile already holds the unit's result (newLength long, the
// after-image's checksum holding) outlived a unit that completed: a crash came before its
// invalidation reached the disk. Recovery then only removes it, so that no unit that
// reported success is ever rolled back, and no sync is spent per unit on the invalidation.
//
// Journals of the first layout (magic "PRFJRNL1": offset 36 reserved, ranges from 40 on, no
// newLength or afterChecksum) are still read; a valid one is always rolled back.
//
// Contract: only a process holding the profile's write lock (an open with deny-write) may
// roll a profile back or remove its journal; a reader without the lock may only lay the
// journal over the bytes it read (OverlayJournal), which shows it the file as recovery will
// leave it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/host_file.h"

namespace profkit {

constexpr uint32_t JOURNAL_HEADER_SIZE = 48;
constexpr uint32_t JOURNAL_V1_HEADER_SIZE = 40;
constexpr uint32_t JOURNAL_RANGE_HEADER_SIZE = 8;
constexpr uint32_t JOURNAL_CHECKSUM_SIZE = 8;

// PROFILE + "-journal", beside the file a symbolic link names when PROFILE is one.
std::string JournalPathFor(const std::string& profilePath);

// Builds the bytes of a journal. Ranges are appended in any order; they must not overlap.
struct JournalBuilder {
  std::vector<uint8_t> bytes;
  uint32_t ranges = 0;
  uint32_t payload = 0;

  void Start(uint64_t device, uint64_t inode, uint32_t originalLength);
  // Reserves a range and returns where its length bytes go.
  uint8_t* AddRange(uint32_t offset, uint32_t length);
  // Fills in the counts and the after-image (after: the profile's bytes as the unit leaves
  // them, newLength of them) and appends the checksum.
  void Finish(const uint8_t* after, uint32_t newLength);
};

struct JournalRange {
  uint32_t offset = 0;
  uint32_t length = 0;
  size_t at = 0;  // where its bytes start in JournalContents::raw
};

enum class JournalState {
  kNone,        // no journal beside the profile
  kValid,       // a complete journal of this file: the file must be rolled back
  kCompleted,   // complete, and the file already holds the unit's result: only removed
  kIncomplete,  // torn, invalidated or inconsistent: the profile was never touched by it
  kForeign,     // complete, but made for another file that had this name before
  kUnreadable,  // there is a journal, but it could not be read (error says why)
};

struct JournalContents {
  JournalState state = JournalState::kNone;
  HostError error = HOST_OK;
  uint32_t originalLength = 0;
  bool hasAfterImage = false;  // the second layout: newLength and afterChecksum hold
  uint32_t newLength = 0;
  uint64_t afterChecksum = 0;
  std::vector<JournalRange> ranges;
  std::vector<uint8_t> raw;
  uint64_t RestoredBytes() const;
};

// Decodes journal bytes for the profile file (device, inode); never kCompleted, since the
// profile's bytes are not looked at.
JournalContents DecodeJournal(std::vector<uint8_t> raw, uint64_t device, uint64_t inode);
// Reads and decodes the journal beside profilePath for the open profile file, and tells a
// valid journal whose unit completed (kCompleted) by reading the profile's after-image.
JournalContents ReadJournal(const std::string& profilePath, HostFile profile);

// Writes the original bytes back, cuts the file to its original length and syncs it.
HostError RollBackProfile(HostFile profile, const JournalContents& journal);

struct JournalRecovery {
  JournalState found = JournalState::kNone;
  HostError error = HOST_OK;  // HOST_OK: the file is as the journal left it, journal gone
  uint32_t ranges = 0;
  uint64_t bytes = 0;
};

// For the holder of the profile's write lock, right after its open: a valid journal is
// rolled back into the file, then removed (with the directory synced); a completed,
// incomplete or foreign one is removed. On a failure the journal is kept for the next open
// (a failed sync of the directory after the removal is a failure too: the removal may not
// last).
JournalRecovery RecoverProfile(const std::string& profilePath, HostFile profile);

// Lays a valid journal over bytes read from its profile: the view recovery will give.
template <typename Bytes>
void OverlayJournal(const JournalContents& journal, Bytes* bytes) {
  if (journal.state != JournalState::kValid) return;
  bytes->resize(journal.originalLength);
  for (const JournalRange& r : journal.ranges) {
    for (uint32_t i = 0; i < r.length; ++i) {
      (*bytes)[r.offset + i] = static_cast<typename Bytes::value_type>(journal.raw[r.at + i]);
    }
  }
}

}  // namespace profkit
