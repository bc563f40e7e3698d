/*
 * Writes and reads an undo journal: the old bytes of the ranges a unit of changes overwrites, kept
 * beside the profile. A JournalBuilder is used in the order Start, AddRange per range, Finish,
 * which fills in the counts and seals the buffer with a checksum. On the way back RecoverProfile
 * calls ReadJournal, which decodes the file and compares the profile with the after-image
 * checksum, to tell a finished unit from a half-written one. Only a half-written one is rolled
 * back, and the journal is deleted after that.
 */
#include "host/host_journal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "format/le_bytes.h"

namespace profkit {

namespace {

// Start writes only this first magic. DecodeJournal takes both; the other marks a header without
// the new length and after-image checksum.
constexpr char kMagic[8] = {'P', 'R', 'F', 'J', 'R', 'N', 'L', '2'};
constexpr char kMagicV1[8] = {'P', 'R', 'F', 'J', 'R', 'N', 'L', '1'};

constexpr uint64_t kFnvStart = 0xcbf29ce484222325ull;

// FNV-1a 64, continued from h over n more bytes.
uint64_t Fnv1a64(const uint8_t* p, size_t n, uint64_t h = kFnvStart) {
  // Because h carries over, hashing a region in pieces gives the same value as hashing it at once,
  // so a reader may use any buffer size.
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

// The regions of the profile the unit's after-image covers, in checksum order: each range
// cut at newLength, then the growth past the original length.
template <typename Ranges, typename Visit>
void ForEachAfterRegion(const Ranges& ranges, uint32_t originalLength, uint32_t newLength,
                        Visit visit) {
  // Finish and HoldsAfterImage must visit the same regions in the same order, or their chained
  // checksums differ. With newLength 100, a range at 90 of length 20 is visited as 10 bytes and
  // one at 120 is skipped; growth from 100 to 150 adds a visit of 50 bytes at 100.
  for (const auto& r : ranges) {
    const uint32_t offset = r.offset;
    const uint32_t end = offset + r.length < newLength ? offset + r.length : newLength;
    if (end > offset) visit(offset, end - offset);
  }
  if (newLength > originalLength) visit(originalLength, newLength - originalLength);
}

}  // namespace

std::string JournalPathFor(const std::string& profilePath) {
  // Beside the file itself: a profile reached through a symbolic link has one journal,
  // whichever name a program opened it by.
  if (char* real = ::realpath(profilePath.c_str(), nullptr); real != nullptr) {
    std::string path = std::string(real) + "-journal";
    std::free(real);
    return path;
  }
  // realpath fails for a file that does not exist, for one; the name is then used as given.
  return profilePath + "-journal";
}

// Resets the builder, so one object can serve unit after unit. The count, payload and new length
// stay zero until Finish.
void JournalBuilder::Start(uint64_t device, uint64_t inode, uint32_t originalLength) {
  bytes.assign(JOURNAL_HEADER_SIZE, 0);
  std::memcpy(bytes.data(), kMagic, sizeof kMagic);
  PutU64(bytes.data() + 8, device);
  PutU64(bytes.data() + 16, inode);
  PutU32(bytes.data() + 24, originalLength);
  ranges = 0;
  payload = 0;
}

// The caller must put the range's old bytes at the returned pointer before the next AddRange or
// Finish, since growing the vector may move the buffer.
uint8_t* JournalBuilder::AddRange(uint32_t offset, uint32_t length) {
  const size_t at = bytes.size();
  bytes.resize(at + JOURNAL_RANGE_HEADER_SIZE + length);
  PutU32(bytes.data() + at, offset);
  PutU32(bytes.data() + at + 4, length);
  ++ranges;
  payload += length;
  return bytes.data() + at + JOURNAL_RANGE_HEADER_SIZE;
}

// after must point to the whole profile as it will stand after the unit, at least newLength bytes,
// because it is indexed by profile offset.
void JournalBuilder::Finish(const uint8_t* after, uint32_t newLength) {
  PutU32(bytes.data() + 28, ranges);
  PutU32(bytes.data() + 32, payload);
  PutU32(bytes.data() + 36, newLength);
  std::vector<JournalRange> list;
  list.reserve(ranges);
  // The ranges are read back from the buffer itself, each header's length leading to the next one.
  for (size_t at = JOURNAL_HEADER_SIZE; at < bytes.size();) {
    JournalRange r;
    r.offset = GetU32(bytes.data() + at);
    r.length = GetU32(bytes.data() + at + 4);
    list.push_back(r);
    at += JOURNAL_RANGE_HEADER_SIZE + r.length;
  }
  uint64_t h = kFnvStart;
  ForEachAfterRegion(
      list, GetU32(bytes.data() + 24), newLength,
      [&](uint32_t offset, uint32_t length) { h = Fnv1a64(after + offset, length, h); });
  // This has to be stored before the closing checksum is taken, which covers the header as well.
  PutU64(bytes.data() + 40, h);
  const size_t at = bytes.size();
  bytes.resize(at + JOURNAL_CHECKSUM_SIZE);
  PutU64(bytes.data() + at, Fnv1a64(bytes.data(), at));
}

uint64_t JournalContents::RestoredBytes() const {
  uint64_t n = 0;
  for (const JournalRange& r : ranges) n += r.length;
  return n;
}

// The state stays kIncomplete until every check has passed, so each early return reports a journal
// that cannot be used. Nothing is taken from the ranges until the checksum over them holds.
JournalContents DecodeJournal(std::vector<uint8_t> raw, uint64_t device, uint64_t inode) {
  JournalContents j;
  j.state = JournalState::kIncomplete;
  const size_t size = raw.size();
  const uint8_t* p = raw.data();
  if (size < 8) return j;
  const bool second = std::memcmp(p, kMagic, sizeof kMagic) == 0;
  if (!second && std::memcmp(p, kMagicV1, sizeof kMagicV1) != 0) return j;
  const uint32_t header = second ? JOURNAL_HEADER_SIZE : JOURNAL_V1_HEADER_SIZE;
  if (size < header + JOURNAL_CHECKSUM_SIZE) return j;
  const uint32_t count = GetU32(p + 28);
  const uint32_t payload = GetU32(p + 32);
  // Walk the ranges first: the counts say where the checksum stands. The journal file may
  // be longer than the journal (an older, longer one written before it).
  std::vector<JournalRange> ranges;
  size_t at = header;
  uint64_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // On each pass at least JOURNAL_CHECKSUM_SIZE bytes remain from at on, so size - at cannot
    // wrap. The length is widened below for the same reason: one near 2^32 must not wrap to a
    // small sum.
    if (size - at < JOURNAL_RANGE_HEADER_SIZE + JOURNAL_CHECKSUM_SIZE) return j;
    JournalRange r;
    r.offset = GetU32(p + at);
    r.length = GetU32(p + at + 4);
    r.at = at + JOURNAL_RANGE_HEADER_SIZE;
    if (size - r.at < uint64_t{r.length} + JOURNAL_CHECKSUM_SIZE) return j;
    total += r.length;
    at = r.at + r.length;
    ranges.push_back(r);
  }
  if (total != payload) return j;
  if (GetU64(p + at) != Fnv1a64(p, at)) return j;
  const uint32_t originalLength = GetU32(p + 24);
  for (const JournalRange& r : ranges) {
    // Old bytes can only come from within the original length, so a range reaching past it is
    // refused; the sum is made in 64 bits to keep it from wrapping.
    if (uint64_t{r.offset} + r.length > originalLength) return j;
  }
  // Checked after the checksum, so kForeign means an intact journal that belongs to another file,
  // such as one replaced under the same name.
  if (GetU64(p + 8) != device || GetU64(p + 16) != inode) {
    j.state = JournalState::kForeign;
    return j;
  }
  j.state = JournalState::kValid;
  j.originalLength = originalLength;
  if (second) {
    j.hasAfterImage = true;
    j.newLength = GetU32(p + 36);
    j.afterChecksum = GetU64(p + 40);
  }
  // Each range's at is an index into raw, not a pointer, so it stays right when the vector is
  // moved.
  j.ranges = std::move(ranges);
  j.raw = std::move(raw);
  return j;
}

namespace {

// Whether the profile holds the after-image of a valid journal: it is newLength long and
// the checksum of the regions the unit wrote holds. A read that fails is its error.
HostError HoldsAfterImage(HostFile profile, const JournalContents& j, bool* holds) {
  *holds = false;
  uint64_t size = 0;
  if (const HostError e = HostFileSize(profile, &size); e != HOST_OK) return e;
  // Another length settles the matter without reading: the unit did not finish, which is no error.
  if (size != j.newLength) return HOST_OK;
  uint64_t h = kFnvStart;
  std::vector<uint8_t> piece(64 * 1024);
  HostError error = HOST_OK;
  bool whole = true;
  ForEachAfterRegion(
      j.ranges, j.originalLength, j.newLength, [&](uint32_t offset, uint32_t length) {
        for (uint32_t done = 0; error == HOST_OK && whole && done < length;) {
          const uint32_t ask =
              std::min<uint32_t>(length - done, static_cast<uint32_t>(piece.size()));
          uint32_t got = 0;
          error = HostReadAt(profile, uint64_t{offset} + done, piece.data(), ask, &got);
          // The file ended early, so it cannot hold the after-image. Clearing whole also ends the
          // loop, which would otherwise spin when a read returns 0 bytes.
          if (error == HOST_OK && got != ask) whole = false;
          h = Fnv1a64(piece.data(), got, h);
          done += got;
        }
      });
  if (error != HOST_OK) return error;
  *holds = whole && h == j.afterChecksum;
  return HOST_OK;
}

}  // namespace

JournalContents ReadJournal(const std::string& profilePath, HostFile profile) {
  JournalContents none;
  const std::string path = JournalPathFor(profilePath);
  const HostOpenResult opened = HostOpenToRead(path.c_str());
  if (opened.error == HOST_FILE_NOT_FOUND || opened.error == HOST_PATH_NOT_FOUND) return none;
  none.state = JournalState::kUnreadable;
  if (opened.error != HOST_OK) {
    none.error = opened.error;
    return none;
  }
  uint64_t size = 0;
  HostError error = HostFileSize(opened.handle, &size);
  std::vector<uint8_t> raw;
  // HostReadAt takes a 32-bit length, so a larger size would be cut down silently by the cast.
  if (error == HOST_OK && size > 0xFFFFFFFFull) error = HOST_INVALID_PARAMETER;
  if (error == HOST_OK) {
    raw.resize(static_cast<size_t>(size));
    uint32_t got = 0;
    error = HostReadAt(opened.handle, 0, raw.data(), static_cast<uint32_t>(size), &got);
    // Cut to what was really read, so that DecodeJournal does not take the zero filling for
    // journal bytes.
    raw.resize(got);
  }
  HostClose(opened.handle);
  if (error != HOST_OK) {
    none.error = error;
    return none;
  }
  uint64_t device = 0;
  uint64_t inode = 0;
  if (HostError e = HostFileIdentity(profile, &device, &inode); e != HOST_OK) {
    none.error = e;
    return none;
  }
  JournalContents journal = DecodeJournal(std::move(raw), device, inode);
  if (journal.state == JournalState::kValid && journal.hasAfterImage) {
    bool completed = false;
    if (const HostError e = HoldsAfterImage(profile, journal, &completed); e != HOST_OK) {
      // Without knowing whether the unit finished, rolling back might undo completed changes, so
      // this is kUnreadable and the journal stays.
      none.error = e;
      return none;
    }
    if (completed) journal.state = JournalState::kCompleted;
  }
  return journal;
}

// Puts the old bytes back, then the old length: a profile grown from 100 to 150 bytes is cut to
// 100 again. HostWriteAt does not sync, so the one flush at the end covers all of it. Doing it
// twice gives the same result, so an interrupted rollback can be repeated.
HostError RollBackProfile(HostFile profile, const JournalContents& journal) {
  for (const JournalRange& r : journal.ranges) {
    uint32_t written = 0;
    HostError e = HostWriteAt(profile, r.offset, journal.raw.data() + r.at, r.length, &written);
    if (e != HOST_OK) return e;
    if (written != r.length) return HOST_DISK_FULL;
  }
  if (HostError e = HostSetSize(profile, journal.originalLength); e != HOST_OK) return e;
  return HostFlush(profile);
}

// Only kValid changes the profile. kIncomplete, kForeign and kCompleted go straight to the
// deletion, while kUnreadable returns with the journal still in place.
JournalRecovery RecoverProfile(const std::string& profilePath, HostFile profile) {
  JournalRecovery result;
  const JournalContents journal = ReadJournal(profilePath, profile);
  result.found = journal.state;
  if (journal.state == JournalState::kNone) return result;
  if (journal.state == JournalState::kUnreadable) {
    result.error = journal.error;
    return result;
  }
  if (journal.state == JournalState::kValid) {
    result.error = RollBackProfile(profile, journal);
    // The journal must outlive a failed rollback, as it holds the only old bytes this code can try
    // again with.
    if (result.error != HOST_OK) return result;
    result.ranges = static_cast<uint32_t>(journal.ranges.size());
    result.bytes = journal.RestoredBytes();
  }
  const std::string path = JournalPathFor(profilePath);
  result.error = HostDelete(path.c_str());
  // A journal already gone is the result wanted, so the directory is still synced.
  if (result.error == HOST_FILE_NOT_FOUND) result.error = HOST_OK;
  // A deletion that a crash could undo would bring the journal back over later changes.
  if (result.error == HOST_OK) result.error = HostSyncDirectoryOf(path.c_str());
  return result;
}

}  // namespace profkit
