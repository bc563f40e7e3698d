/*
 * Reads whole inputs into memory, or hands them on in pieces, and reports failures in the error
 * and reason of a FileBytes instead of throwing. The path readers share OpenForReading, and the
 * two that collect bytes finish through EndRead, which closes the handle and drops partial bytes
 * on an error. ReadProfileBytes sits on top: it looks for a journal beside the profile, may
 * recover the file from it, then reads the file and overlays what the journal still holds.
 * ReadFailure turns a failed result into a Status.
 */
#include "access/file_bytes.h"

#include <algorithm>
#include <istream>
#include <new>
#include <stdexcept>
#include <utility>

#include "format/newer_records.h"
#include "host/host_error_name.h"
#include "host/host_file.h"

namespace profkit {

namespace {

// Room for size bytes in bytes; false when there is not the memory for them (a file larger
// than the address space left, say): the caller refuses the file instead of aborting.
bool Reserve(std::string* bytes, uint64_t size) {
  try {
    bytes->reserve(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    // Thrown when the allocation fails; length_error below comes when size is beyond what a string
    // can ever hold.
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

std::string NoMemoryReason(uint64_t size) {
  return "not enough memory to hold its " + std::to_string(size) + " bytes";
}

}  // namespace

FileBytes ReadProfileInput(const std::string& path, std::istream& in, JournalMode mode) {
  // Only "-" reads the stream, and that way no journal is looked for, so mode has no effect.
  if (path != "-") return ReadProfileBytes(path.c_str(), mode);
  FileBytes result;
  char buffer[1 << 16];
  // A short last read sets the stream's fail state but still delivers bytes, hence the gcount
  // test. An input of 70000 bytes gives 65536, then 4464 with the stream failed, then 0, which
  // ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    const size_t n = static_cast<size_t>(in.gcount());
    // Reserving at least double the current size keeps the number of copies small on a long input,
    // and makes running out of memory show here, where it can be reported, not in append.
    if (result.bytes.capacity() < result.bytes.size() + n &&
        !Reserve(&result.bytes,
                 std::max<uint64_t>(2 * result.bytes.size(), result.bytes.size() + n))) {
      result.error = HOST_NOT_ENOUGH_MEMORY;
      result.reason = NoMemoryReason(result.bytes.size() + n);
      result.bytes.clear();
      return result;
    }
    result.bytes.append(buffer, n);
    if (result.bytes.size() > kMaxFileBytes) {
      result.error = HOST_INVALID_PARAMETER;
      result.reason = "larger than 4 GiB";
      result.bytes.clear();
      return result;
    }
  }
  // The end of the input sets eof and fail but not bad, so only a real read error discards the
  // bytes.
  if (in.bad()) {
    result.error = HOST_GEN_FAILURE;
    result.reason = "read failed";
    result.bytes.clear();
  }
  return result;
}

std::string InputName(const std::string& path) {
  return path == "-" ? "standard input" : path;
}

bool FileExists(const char* path) {
  uint32_t attributes = 0;
  return HostQueryAttributes(path, &attributes) == HOST_OK &&
         (attributes & HOST_ATTR_DIRECTORY) == 0;
}

namespace {

// Opens path read-only, without deny-write, for reading it whole; a directory (and, with
// regularOnly, a pipe or device) is refused. HOST_NO_FILE with result's error and reason
// set when it cannot be had.
HostFile OpenForReading(const char* path, bool regularOnly, FileBytes* result) {
  uint32_t attributes = 0;
  // A failed query is not reported here; the open below then gives the error.
  if (HostQueryAttributes(path, &attributes) == HOST_OK &&
      (attributes & HOST_ATTR_DIRECTORY) != 0) {
    result->error = HOST_ACCESS_DENIED;
    result->reason = "is a directory";
    return HOST_NO_FILE;
  }
  // Tested before the open, because opening a pipe can itself block.
  if (regularOnly && HostIsSpecialFile(path)) {
    result->error = HOST_ACCESS_DENIED;
    result->reason = "not a regular file";
    return HOST_NO_FILE;
  }
  const HostOpenResult opened = HostOpenToRead(path);
  if (opened.error != HOST_OK) {
    result->error = opened.error;
    result->reason = HostErrorName(opened.error);
    return HOST_NO_FILE;
  }
  return opened.handle;
}

// Closes handle and, when the read failed with error, leaves no bytes and a reason (the
// one already set, else the host's).
FileBytes EndRead(HostFile handle, HostError error, FileBytes result) {
  HostClose(handle);
  if (error != HOST_OK) {
    result.error = error;
    // A reason set by the caller, such as the size limit, is more exact than the host's name for
    // the error, so it is kept.
    if (result.reason.empty()) result.reason = "read failed: " + HostErrorName(error);
    result.bytes.clear();
  }
  return result;
}

}  // namespace

FileBytes ReadFileBytes(const char* path) {
  FileBytes result;
  const HostFile handle = OpenForReading(path, true, &result);
  if (handle == HOST_NO_FILE) return result;
  uint64_t size = 0;
  HostError error = HostFileSize(handle, &size);
  if (error == HOST_OK && size > kMaxFileBytes) {
    error = HOST_INVALID_PARAMETER;
    result.reason = "larger than 4 GiB";
  }
  uint32_t reached = 0;
  // From here each step runs only while error is still HOST_OK, so the first failure falls through
  // to EndRead, which closes the handle.
  if (error == HOST_OK) error = HostSeek(handle, 0, &reached);
  if (error == HOST_OK && !Reserve(&result.bytes, size)) {
    error = HOST_NOT_ENOUGH_MEMORY;
    result.reason = NoMemoryReason(size);
  }
  if (error == HOST_OK) {
    // Cannot need new memory, as Reserve has already made the room.
    result.bytes.resize(size);
    uint64_t done = 0;
    while (error == HOST_OK && done < size) {
      const uint64_t left = size - done;
      // Reads at most 1 MiB at a time: a file of 2.5 MiB takes reads of 1, 1 and 0.5 MiB. Bytes
      // added after the size was taken are not read.
      const uint32_t chunk = left > (1u << 20) ? (1u << 20) : static_cast<uint32_t>(left);
      uint32_t got = 0;
      error = HostRead(handle, result.bytes.data() + done, chunk, &got);
      if (error == HOST_OK && got == 0) {
        // The file shrank while being read: keep what is there.
        result.bytes.resize(done);
        break;
      }
      done += got;
    }
  }
  return EndRead(handle, error, std::move(result));
}

// A pipe or device has no size to ask for, so this reads until a read returns nothing.
FileBytes ReadStreamBytes(const char* path) {
  FileBytes result;
  const HostFile handle = OpenForReading(path, false, &result);
  if (handle == HOST_NO_FILE) return result;
  constexpr uint32_t kChunk = 1u << 16;
  HostError error = HOST_OK;
  for (;;) {
    // Tested before the string grows, so it never passes kMaxFileBytes even with a full chunk
    // added. The subtraction keeps the test itself from overflowing.
    if (result.bytes.size() > kMaxFileBytes - kChunk) {
      error = HOST_INVALID_PARAMETER;
      result.reason = "larger than 4 GiB";
      break;
    }
    const size_t done = result.bytes.size();
    if (result.bytes.capacity() < done + kChunk &&
        !Reserve(&result.bytes, std::max<uint64_t>(2 * done, done + kChunk))) {
      error = HOST_NOT_ENOUGH_MEMORY;
      result.reason = NoMemoryReason(done + kChunk);
      break;
    }
    result.bytes.resize(done + kChunk);
    uint32_t got = 0;
    error = HostRead(handle, result.bytes.data() + done, kChunk, &got);
    // Cuts off the part of the chunk the read did not fill; without this the result would end in
    // zero bytes.
    result.bytes.resize(done + got);
    if (error != HOST_OK || got == 0) break;
  }
  return EndRead(handle, error, std::move(result));
}

FileBytes ReadStreamPieces(const char* path, const std::function<bool(std::string_view)>& take) {
  FileBytes result;
  const HostFile handle = OpenForReading(path, false, &result);
  if (handle == HOST_NO_FILE) return result;
  char piece[1 << 16];
  HostError error = HOST_OK;
  for (;;) {
    uint32_t got = 0;
    error = HostRead(handle, piece, sizeof piece, &got);
    // When take returns false the reading stops without an error. The view points into piece,
    // which the next read overwrites, so take must copy whatever it wants to keep.
    if (error != HOST_OK || got == 0 || !take(std::string_view(piece, got))) break;
  }
  HostClose(handle);
  if (error != HOST_OK) {
    result.error = error;
    result.reason = "read failed: " + HostErrorName(error);
  }
  return result;
}

std::string NewerFormatReason(std::string_view bytes) {
  if (!HasNewerMagic(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) return "";
  return "in the newer record-tagged format, not the classic one; convert it with prfdown "
         "first";
}

namespace {

// The journal beside path, read with a handle on the profile (for its identity).
JournalContents JournalOf(const char* path, HostFile* lockedOut, bool tryLock) {
  *lockedOut = HOST_NO_FILE;
  HostOpenOptions options;
  options.access = tryLock ? HostAccess::kReadWrite : HostAccess::kReadOnly;
  options.action = HostOpenAction::kOpenExisting;
  options.denyWrite = tryLock;
  HostOpenResult opened = HostOpen(path, options);
  // Write access may be refused, for a read-only file or one in use. The second try only reads and
  // leaves lockedOut at HOST_NO_FILE, which tells the caller not to recover. It cannot recurse
  // further, since tryLock is then false.
  if (opened.error != HOST_OK && tryLock) return JournalOf(path, lockedOut, false);
  if (opened.error != HOST_OK) return JournalContents{};
  JournalContents journal = ReadJournal(path, opened.handle);
  // With tryLock the open handle passes to the caller, who must close it.
  if (tryLock) {
    *lockedOut = opened.handle;
  } else {
    HostClose(opened.handle);
  }
  return journal;
}

}  // namespace

FileBytes ReadProfileBytes(const char* path, JournalMode mode) {
  // Cheap first look: most profiles have no journal beside them. A pipe or a device is
  // refused by ReadFileBytes before anything opens it.
  if (!FileExists(JournalPathFor(path).c_str()) || HostIsSpecialFile(path)) {
    return ReadFileBytes(path);
  }
  HostFile locked = HOST_NO_FILE;
  JournalContents journal = JournalOf(path, &locked, mode == JournalMode::kRecover);
  // Filled in before any recovery, because a successful one empties journal below.
  JournalNote note;
  note.state = journal.state;
  if (journal.state == JournalState::kValid) {
    note.ranges = static_cast<uint32_t>(journal.ranges.size());
    note.bytes = journal.RestoredBytes();
    note.originalLength = journal.originalLength;
  }
  // Recovery needs the deny-write handle and a journal that could be read. Otherwise the file on
  // disk stays as it is, and a journal still held is applied to the bytes in memory only.
  if (locked != HOST_NO_FILE && journal.state != JournalState::kNone &&
      journal.state != JournalState::kUnreadable) {
    const JournalRecovery r = RecoverProfile(path, locked);
    if (r.error == HOST_OK) {
      // A valid journal means the profile was restored from it; one in any other state reaching
      // this point was merely removed.
      note.recovered = journal.state == JournalState::kValid;
      note.removed = !note.recovered;
      // The file now has the restored bytes, so an empty journal keeps the overlay from applying
      // them again.
      journal = JournalContents{};
    }
  }
  if (locked != HOST_NO_FILE) HostClose(locked);
  FileBytes file = ReadFileBytes(path);
  if (file.error == HOST_OK) OverlayJournal(journal, &file.bytes);
  // Set even when the read failed, so the caller still learns what was done to the journal.
  file.journal = note;
  return file;
}

Status ReadFailure(const FileBytes& file, const std::string& path) {
  // Meant for a file whose error is set; HOST_OK would come out as kHost like any code not named
  // here. The exact code is kept in hostCode.
  const StatusKind kind = file.error == HOST_FILE_NOT_FOUND || file.error == HOST_PATH_NOT_FOUND
                              ? StatusKind::kNotFound
                          : file.error == HOST_SHARING_VIOLATION ? StatusKind::kInUse
                          : file.error == HOST_NOT_ENOUGH_MEMORY ? StatusKind::kNoMemory
                                                                 : StatusKind::kHost;
  Status s = Failure(kind, file.reason);
  s.hostCode = file.error;
  s.file = path;
  return s;
}

}  // namespace profkit
