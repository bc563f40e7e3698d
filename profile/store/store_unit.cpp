#include "profile/store/store_unit.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "host/host_journal.h"
#include "profile/store/prf_errors.h"
#include "profile/store/store_undo.h"
#include "profile/store/walk_memo.h"

namespace profkit {

namespace {

using Range = std::pair<uint32_t, uint32_t>;  // [first, second)

// Changed ranges closer than this are written as one: a few bytes written again cost less
// than another system call.
constexpr uint32_t kCoalesceGap = 256;

// Held changes of deferred writing above this are written at the end of the next unit.
constexpr size_t kDeferredLimit = 4u << 20;

bool WriteThrough() {
  return (Store().optionWord & SERVICE_OPTION_WRITE_THROUGH) != 0;
}

// Adds [first, second) to ranges, which are sorted, disjoint and apart by more than gap
// bytes, and keeps them so: a range within gap bytes of others is merged with them. The
// search starts at hint (where the last range went), since a unit's changes mostly land
// at or near the last one: appends at the end of the file, and the records before them.
void AddRange(std::vector<Range>& ranges, uint32_t first, uint32_t second, uint32_t gap,
              size_t* hint) {
  if (first >= second) return;
  const auto near = [gap](const Range& a, uint32_t from) {
    return uint64_t{from} <= uint64_t{a.second} + gap;
  };
  // i: the first range that does not end (gap included) before first.
  size_t i = *hint;
  if (i >= ranges.size() || !near(ranges[i], first) || (i > 0 && near(ranges[i - 1], first))) {
    i = static_cast<size_t>(std::partition_point(ranges.begin(), ranges.end(),
                                                 [&](const Range& a) { return !near(a, first); }) -
                            ranges.begin());
  }
  if (i == ranges.size() || !near(Range{first, second}, ranges[i].first)) {
    // Apart from every range: a new one at i.
    ranges.insert(ranges.begin() + static_cast<ptrdiff_t>(i), Range{first, second});
    *hint = i;
    return;
  }
  // Merge with ranges[i] and every later range it reaches.
  Range& r = ranges[i];
  r.first = std::min(r.first, first);
  r.second = std::max(r.second, second);
  size_t j = i + 1;
  while (j < ranges.size() && near(r, ranges[j].first)) {
    r.second = std::max(r.second, ranges[j].second);
    ++j;
  }
  ranges.erase(ranges.begin() + static_cast<ptrdiff_t>(i + 1),
               ranges.begin() + static_cast<ptrdiff_t>(j));
  *hint = i;
}

// The ranges the records changed, each cut at limit, merged across gaps up to gap bytes:
// merged as they are collected, in the order the records were made.
std::vector<Range> ChangedRanges(const std::vector<size_t>& records, uint32_t limit, uint32_t gap) {
  const StoreState& st = Store();
  std::vector<Range> changed;
  size_t hint = 0;
  for (size_t i : records) {
    const UndoRecord& r = st.undo[i];
    AddRange(changed, r.offset, std::min(r.dirtyEnd, limit), gap, &hint);
  }
  return changed;
}

// The journal of the unit's records for image: the original bytes of every changed range
// below the file's old length.
void BuildJournal(const FileImage& image, const std::vector<size_t>& records,
                  JournalBuilder* journal) {
  const StoreState& st = Store();
  const uint32_t oldLength = image.diskLength;
  const std::vector<Range> ranges = ChangedRanges(records, oldLength, 0);
  journal->Start(image.device, image.inode, oldLength);
  // Room for everything up front, so that the pointers handed out below stay valid.
  size_t total = journal->bytes.size() + JOURNAL_CHECKSUM_SIZE;
  for (const Range& r : ranges) total += JOURNAL_RANGE_HEADER_SIZE + (r.second - r.first);
  journal->bytes.reserve(total);
  std::vector<uint8_t*> where;
  where.reserve(ranges.size());
  for (const Range& r : ranges) {
    uint8_t* at = journal->AddRange(r.first, r.second - r.first);
    // Start from the image as it is now; the records, newest first, put back what each
    // change overwrote, so the oldest record's bytes win: the file's bytes before the unit.
    const uint32_t have = std::min(r.second, image.imageLength);
    if (have > r.first) std::memcpy(at, image.data.data() + r.first, have - r.first);
    if (have < r.second)
      std::memset(at + (have > r.first ? have - r.first : 0), 0,
                  r.second - std::max(have, r.first));
    where.push_back(at);
  }
  for (size_t k = records.size(); k > 0; --k) {
    const UndoRecord& rec = st.undo[records[k - 1]];
    if (rec.length == 0) continue;
    const uint32_t lo = rec.offset;
    const uint32_t hi = rec.offset + rec.length;
    auto it = std::upper_bound(ranges.begin(), ranges.end(), Range{lo, 0xFFFFFFFFu});
    if (it != ranges.begin()) --it;
    for (; it != ranges.end() && it->first < hi; ++it) {
      const uint32_t a = std::max(lo, it->first);
      const uint32_t b = std::min(hi, it->second);
      if (a >= b) continue;
      std::memcpy(where[static_cast<size_t>(it - ranges.begin())] + (a - it->first),
                  st.undoBytes.data() + rec.at + (a - lo), b - a);
    }
  }
  // The unit's after-image, so that recovery can tell a unit that completed (its
  // invalidation lost in a crash) from one cut short.
  journal->Finish(image.data.data(), image.imageLength);
}

// Records why a unit could not be written (store_state.h), and answers false.
bool Failed(const char* what, HostError error) {
  Store().unitFailure = what;
  Store().unitFailureError = error;
  return false;
}

HostError WriteAt(HostFile file, uint64_t offset, const uint8_t* bytes, size_t length) {
  uint32_t written = 0;
  const HostError e = HostWriteAt(file, offset, bytes, static_cast<uint32_t>(length), &written);
  if (e != HOST_OK) return e;
  return written == length ? HOST_OK : HOST_DISK_FULL;
}

bool WriteAllAt(HostFile file, uint64_t offset, const uint8_t* bytes, size_t length) {
  return WriteAt(file, offset, bytes, length) == HOST_OK;
}

bool OpenJournalFile(FileImage& image) {
  if (image.journalHandle != HOST_NO_FILE) return true;
  uint32_t permissions = 0600;
  HostFilePermissions(image.imageHandle, &permissions);
  HostOpenOptions options;
  options.access = HostAccess::kReadWrite;
  options.action = HostOpenAction::kOpenOrCreate;
  options.denyWrite = false;
  options.createPermissions = permissions & 0666;
  const HostOpenResult opened = HostOpen(image.journalPath.c_str(), options);
  if (opened.error != HOST_OK) return Failed("the journal cannot be created", opened.error);
  image.journalHandle = opened.handle;
  Store().openJournals.push_back(&image);
  // The journal's name must survive a crash for the journal to be found.
  const HostError synced = HostSyncDirectoryOf(image.journalPath.c_str());
  return synced == HOST_OK || Failed("the journal's directory cannot be synced", synced);
}

// Puts the journal's bytes back into the file and its old length: the file as before.
bool RestoreFile(const FileImage& image, const JournalContents& journal) {
  for (const JournalRange& r : journal.ranges) {
    if (!WriteAllAt(image.imageHandle, r.offset, journal.raw.data() + r.at, r.length)) {
      return false;
    }
  }
  if (HostSetSize(image.imageHandle, journal.originalLength) != HOST_OK) return false;
  return !WriteThrough() || HostFlush(image.imageHandle) == HOST_OK;
}

bool InvalidateJournal(FileImage& image) {
  static const uint8_t zeros[8] = {};
  const bool ok = WriteAllAt(image.journalHandle, 0, zeros, sizeof zeros);
  image.journalUnsynced = true;
  return ok;
}

// Writes image's part of the unit to the file. On failure the file is restored (or the
// image marked broken when it cannot be) and the caller undoes the image.
bool CommitRecords(FileImage& image, const std::vector<size_t>& records) {
  const uint32_t oldLength = image.diskLength;
  const uint32_t newLength = image.imageLength;
  const std::vector<Range> writes = ChangedRanges(records, newLength, kCoalesceGap);
  if (writes.empty() && newLength == oldLength) return true;

  JournalBuilder builder;
  BuildJournal(image, records, &builder);
  const bool journalOnDisk = WriteThrough() && !image.journalPath.empty();
  if (journalOnDisk) {
    if (!OpenJournalFile(image)) return false;
    HostError e = WriteAt(image.journalHandle, 0, builder.bytes.data(), builder.bytes.size());
    if (e != HOST_OK) return Failed("the journal cannot be written", e);
    if ((e = HostFlush(image.journalHandle)) != HOST_OK) {
      return Failed("the journal cannot be synced", e);
    }
    image.journalUnsynced = false;
  } else if (image.journalUnsynced && image.journalHandle != HOST_NO_FILE) {
    // A valid journal of an earlier unit may still be on the device: make its
    // invalidation durable before the file changes without a journal.
    if (const HostError e = HostFlush(image.journalHandle); e != HOST_OK) {
      return Failed("the journal cannot be synced", e);
    }
    image.journalUnsynced = false;
  }

  uint32_t writtenEnd = oldLength;
  bool ok = true;
  for (const Range& w : writes) {
    const HostError e =
        WriteAt(image.imageHandle, w.first, image.data.data() + w.first, w.second - w.first);
    if (e != HOST_OK) {
      ok = Failed("the profile cannot be written", e);
      break;
    }
    writtenEnd = std::max(writtenEnd, w.second);
  }
  if (ok && newLength != writtenEnd) {
    const HostError e = HostSetSize(image.imageHandle, newLength);
    if (e != HOST_OK) ok = Failed("the profile's length cannot be set", e);
  }
  if (ok && WriteThrough()) {
    const HostError e = HostFlush(image.imageHandle);
    if (e != HOST_OK) ok = Failed("the profile cannot be synced", e);
  }
  if (ok) {
    if (!WriteThrough()) image.fileUnsynced = true;
    if (journalOnDisk) InvalidateJournal(image);
    image.diskLength = newLength;
    return true;
  }
  const JournalContents journal = DecodeJournal(builder.bytes, image.device, image.inode);
  if (RestoreFile(image, journal)) {
    if (journalOnDisk) InvalidateJournal(image);
  } else {
    // The file holds part of the unit and cannot be put back now: the journal on disk
    // (write-through) lets the next open do it. Until then nothing more is written.
    image.broken = true;
  }
  return false;
}

// Commits, for each image the records name, its records; false when any image failed.
bool CommitAll(size_t from) {
  StoreState& st = Store();
  std::vector<FileImage*> images;
  for (size_t i = from; i < st.undo.size(); ++i) {
    FileImage* image = st.undo[i].image;
    if (image == nullptr) continue;
    if (std::find(images.begin(), images.end(), image) == images.end()) images.push_back(image);
  }
  bool ok = true;
  for (FileImage* image : images) {
    std::vector<size_t> records;
    for (size_t i = from; i < st.undo.size(); ++i) {
      if (st.undo[i].image == image) records.push_back(i);
    }
    if (!CommitRecords(*image, records)) ok = false;
    image->inUnit = false;
  }
  for (FileImage* image : st.unitImages) image->inUnit = false;
  st.unitImages.clear();
  return ok;
}

}  // namespace

StoreUnitMark BeginStoreUnit() {
  StoreState& st = Store();
  ++st.unitDepth;
  return StoreUnitMark{st.undo.size(), st.undoBytes.size()};
}

bool EndStoreUnit(const StoreUnitMark& mark, bool keep) {
  StoreState& st = Store();
  if (st.unitDepth > 0) --st.unitDepth;
  if (!keep) {
    UndoTo(mark.undoRecords, mark.undoBytes);
    // The free space taken at the unit's start is the unit's own: the next unit asks again.
    if (st.unitDepth == 0) st.unitFreeSpaceKnown = false;
    return false;
  }
  if (st.deferred && st.unitDepth == 1 &&
      st.undoBytes.size() + st.undo.size() * sizeof(UndoRecord) > kDeferredLimit) {
    // Held changes have grown large: write them now, and go on holding the next ones.
    --st.unitDepth;
    const bool ok = EndStoreUnit(StoreUnitMark{}, true);
    ++st.unitDepth;
    return ok;
  }
  if (st.unitDepth > 0) return true;
  const bool ok = CommitAll(0);
  if (!ok) {
    UndoTo(0, 0);
    st.statusWord = PRF_WRITE_FAILED;
  }
  st.undo.clear();
  st.undoBytes.clear();
  st.unitFreeSpaceKnown = false;
  return ok;
}

bool CommitImageNow(FileImage& image) {
  StoreState& st = Store();
  std::vector<size_t> records;
  for (size_t i = 0; i < st.undo.size(); ++i) {
    if (st.undo[i].image == &image) records.push_back(i);
  }
  if (records.empty()) return true;
  const bool ok = CommitRecords(image, records);
  if (!ok) {
    image.deferredFailed = true;
    NewImageGeneration(image);
    // Undo this image's changes alone, newest first.
    for (size_t k = records.size(); k > 0; --k) {
      const UndoRecord& r = st.undo[records[k - 1]];
      if (r.length != 0) {
        std::memcpy(image.data.data() + r.offset, st.undoBytes.data() + r.at, r.length);
      }
      image.imageLength = r.priorLength;
      image.knownFileLength = r.priorKnown;
    }
  }
  // The records stay in the log (their bytes are indexed by position) but no longer
  // belong to any image that a later undo or commit could touch.
  for (size_t i : records) st.undo[i].image = nullptr;
  image.inUnit = false;
  st.unitImages.erase(std::remove(st.unitImages.begin(), st.unitImages.end(), &image),
                      st.unitImages.end());
  return ok;
}

void BeginDeferredWrites() {
  StoreState& st = Store();
  if (st.deferred) return;
  BeginStoreUnit();
  st.deferred = true;
}

bool EndDeferredWrites() {
  StoreState& st = Store();
  if (!st.deferred) return true;
  st.deferred = false;
  std::vector<FileImage*> images;
  for (const UndoRecord& r : st.undo) {
    if (r.image != nullptr && std::find(images.begin(), images.end(), r.image) == images.end()) {
      images.push_back(r.image);
    }
  }
  const bool ok = EndStoreUnit(StoreUnitMark{}, true);
  if (!ok) {
    for (FileImage* image : images) image->deferredFailed = true;
  }
  return ok;
}

uint64_t StoreUnitPendingBytes() {
  const StoreState& st = Store();
  if (st.unitDepth == 0) return 0;
  uint64_t bytes = st.undoBytes.size();
  for (const FileImage* image : st.unitImages) {
    if (image->imageLength > image->diskLength) bytes += image->imageLength - image->diskLength;
  }
  return bytes;
}

bool CloseImageJournal(FileImage& image) {
  bool ok = true;
  if (image.fileUnsynced && WriteThrough() && image.imageHandle != HOST_NO_FILE) {
    ok = HostFlush(image.imageHandle) == HOST_OK;
  }
  image.fileUnsynced = false;
  if (image.journalHandle == HOST_NO_FILE) return ok;
  // Removed while the profile is still held: another program's journal may take the
  // name as soon as the profile is released. A removal that fails is tried once more (a
  // transient failure then leaves nothing); one that still fails leaves the journal,
  // invalidated and harmless, for the next open to remove, and is recorded so that the
  // program can name it. A removal that is not known to be durable leaves the journal's
  // invalidation to keep it harmless, so that one is synced then.
  const char* path = image.journalPath.c_str();
  HostError deleted = HostDelete(path);
  if (deleted != HOST_OK && deleted != HOST_FILE_NOT_FOUND) deleted = HostDelete(path);
  if (deleted != HOST_OK && deleted != HOST_FILE_NOT_FOUND) {
    Store().strayJournal = image.journalPath;
    Store().strayJournalError = deleted;
  }
  const bool removed = deleted == HOST_OK && HostSyncDirectoryOf(path) == HOST_OK;
  if (!removed && image.journalUnsynced && HostFlush(image.journalHandle) != HOST_OK) ok = false;
  HostClose(image.journalHandle);
  image.journalHandle = HOST_NO_FILE;
  auto& images = Store().openJournals;
  images.erase(std::remove(images.begin(), images.end(), &image), images.end());
  return ok;
}

void RemoveOpenJournals() {
  StoreState& st = Store();
  for (FileImage* image : st.openJournals) {
    if (image->journalHandle == HOST_NO_FILE) continue;
    HostClose(image->journalHandle);
    image->journalHandle = HOST_NO_FILE;
    HostDelete(image->journalPath.c_str());
  }
  st.openJournals.clear();
}

}  // namespace profkit
