#include "host/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "host/host_system.h"

namespace profkit {

namespace {

constexpr size_t kMaxFiles = 65535;

// One slot per handle, for every handle a HostFile can hold. state is 0 while the slot is
// free, kClaimed while an open that chose it is at work, and the descriptor + 1 while the
// handle is open. Lookups read it without a lock: the slots never move, and a handle's
// descriptor is published (release) only once its slot is filled in.
struct OpenFile {
  std::atomic<int> state{0};
  std::atomic<bool> writeThrough{false};
};
constexpr int kClaimed = -1;

// Constant-initialised and never destroyed: exit handlers (the store's, writing held
// changes) use files after static destructors ran. Index 0 is never handed out, so a zero
// handle always means "none"; slots no handle reached yet cost no memory.
constinit OpenFile table[kMaxFiles + 1];
// Held only to choose a free slot and claim it, so that two opens never choose the same
// one; a close frees its slot without it.
constinit std::mutex claimLock;

// The descriptor of an open handle, or -1.
int Descriptor(HostFile file) {
  if (file == HOST_NO_FILE) return -1;
  const int state = table[file].state.load(std::memory_order_acquire);
  return state > 0 ? state - 1 : -1;
}

// Claims the lowest free slot, or 0 when every handle is in use.
size_t ClaimSlot() {
  std::lock_guard l(claimLock);
  for (size_t slot = 1; slot <= kMaxFiles; ++slot) {
    if (table[slot].state.load(std::memory_order_relaxed) == 0) {
      table[slot].state.store(kClaimed, std::memory_order_relaxed);
      return slot;
    }
  }
  return 0;
}

// Frees a claimed slot whose open failed.
void ReleaseSlot(size_t slot) {
  table[slot].state.store(0, std::memory_order_release);
}

HostError LastError() {
  return HostErrorFromErrno(errno);
}

}  // namespace

// --- files ----------------------------------------------------------------------------

namespace {

// Opens path as options say and takes the deny-write lock; *fd is the descriptor on success.
// *call names the step that failed ("open", "lock") when it returns an error.
HostError OpenOnce(const char* path, const HostOpenOptions& options, int* fdOut, bool* createdOut,
                   const char** call) {
  *call = "open";
  const HostSystem& sys = HostSystemInUse();
  int fd = -1;
  bool created = false;
  if (const HostError e = sys.open(path, options, &fd, &created); e != HOST_OK) return e;
  struct stat st;
  if (options.noFollow && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    return HOST_ACCESS_DENIED;
  }
  if (options.noFollow) {
    // Back to blocking I/O: the file is a regular one, and its reads and writes wait as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return HOST_ACCESS_DENIED;
  }

  if (!options.denyWrite && options.access == HostAccess::kReadWrite) {
    // A writer without deny-write of its own must still be refused by a handle that denies
    // writing: probe for any lock another open file description holds.
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    if (::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) {
      ::close(fd);
      return HOST_SHARING_VIOLATION;
    }
  }
  if (options.denyWrite) {
    *call = "lock";
    const HostError e = sys.lock(fd, options.access == HostAccess::kReadWrite);
    if (e != HOST_OK) {
      ::close(fd);
      // A file this open made is removed again: a failed open leaves nothing behind. Not
      // when another handle holds the lock: the file is in its use.
      if (created && e != HOST_SHARING_VIOLATION) ::unlink(path);
      return e;
    }
  }

  *fdOut = fd;
  *createdOut = created;
  return HOST_OK;
}

// Whether path names the file open as fd (same device and inode; with noFollow, path
// itself, not a symbolic link's target): HOST_OK with *same set, or the error of a status
// query that failed for another reason than the path being gone.
HostError NamesFile(const char* path, int fd, bool noFollow, bool* same) {
  struct stat atPath;
  struct stat open;
  *same = false;
  if (::fstat(fd, &open) != 0) return LastError();
  if ((noFollow ? ::lstat(path, &atPath) : ::stat(path, &atPath)) != 0) {
    return errno == ENOENT ? HOST_OK : LastError();
  }
  *same = atPath.st_dev == open.st_dev && atPath.st_ino == open.st_ino;
  return HOST_OK;
}

constexpr int kReopenAttempts = 16;

}  // namespace

HostOpenResult HostOpen(const char* path, const HostOpenOptions& options) {
  HostOpenResult result;
  if (path == nullptr || path[0] == '\0') {
    result.error = HOST_FILE_NOT_FOUND;
    return result;
  }
  // The slot is claimed before the file is touched: with every handle in use the open
  // fails before it opens or creates anything.
  const size_t slot = ClaimSlot();
  if (slot == 0) {
    result.error = HOST_TOO_MANY_OPEN_FILES;
    return result;
  }

  int fd = -1;
  bool created = false;
  // A file replaced by a rename while this open waited for its lock is no longer the one
  // at the path: a change made through it would land in the replaced file and be lost. So
  // the open goes round again until the file it locked is the one the path names.
  for (int attempt = 0;; ++attempt) {
    const HostError error = OpenOnce(path, options, &fd, &created, &result.failedCall);
    if (error != HOST_OK) {
      ReleaseSlot(slot);
      result.error = error;
      return result;
    }
    if (!options.denyWrite) break;
    bool same = false;
    if (const HostError e = NamesFile(path, fd, options.noFollow, &same); e != HOST_OK) {
      // Which file the path names cannot be told: the open fails, and a file it created is
      // removed again, as after a failed lock. Taken as replaced, the created file would be
      // opened again as one found there, and left behind empty.
      ::close(fd);
      if (created) ::unlink(path);
      ReleaseSlot(slot);
      result.error = e;
      result.failedCall = "status query";
      return result;
    }
    if (same) break;
    ::close(fd);
    fd = -1;
    if (attempt == kReopenAttempts) {
      // Renamed over again and again: another writer is at work on it.
      ReleaseSlot(slot);
      result.error = HOST_SHARING_VIOLATION;
      return result;
    }
  }

  result.failedCall = nullptr;
  table[slot].writeThrough.store(options.writeThrough, std::memory_order_relaxed);
  table[slot].state.store(fd + 1, std::memory_order_release);
  result.handle = static_cast<HostFile>(slot);
  result.created = created;
  return result;
}

HostOpenResult HostOpenToRead(const char* path) {
  HostOpenOptions options;
  options.access = HostAccess::kReadOnly;
  options.action = HostOpenAction::kOpenExisting;
  options.denyWrite = false;
  return HostOpen(path, options);
}

bool HostIsSpecialFile(const char* path) {
  struct stat st;
  return path != nullptr && ::stat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

const char* HostSpecialFileKind(const char* path) {
  struct stat st;
  if (path == nullptr || ::stat(path, &st) != 0) return "";
  if (S_ISFIFO(st.st_mode)) return "a pipe (FIFO)";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "";
}

HostError HostFileIsRegular(HostFile file, bool* regular) {
  *regular = false;
  const int fd = Descriptor(file);
  if (fd < 0) return HOST_INVALID_HANDLE;
  struct stat st;
  if (::fstat(fd, &st) != 0) return LastError();
  *regular = S_ISREG(st.st_mode);
  return HOST_OK;
}

HostError HostClose(HostFile file) {
  if (file == HOST_NO_FILE) return HOST_INVALID_HANDLE;
  int state = table[file].state.load(std::memory_order_acquire);
  // Of two closes of one handle, only the one that frees the slot closes the descriptor.
  if (state <= 0 || !table[file].state.compare_exchange_strong(state, 0)) {
    return HOST_INVALID_HANDLE;
  }
  // Closing the descriptor drops its lock as well.
  return ::close(state - 1) == 0 ? HOST_OK : LastError();
}

HostError HostSeek(HostFile file, uint32_t offset, uint32_t* reached) {
  const int fd = Descriptor(file);
  if (fd < 0) return HOST_INVALID_HANDLE;
  return HostSystemInUse().seek(fd, offset, reached);
}

HostError HostRead(HostFile file, void* buffer, uint32_t length, uint32_t* got) {
  if (got != nullptr) *got = 0;
  const int fd = Descriptor(file);
  if (fd < 0) return HOST_INVALID_HANDLE;
  return HostSystemInUse().read(fd, buffer, length, got);
}

HostError HostWrite(HostFile file, const void* buffer, uint32_t length, uint32_t* written) {
  if (written != nullptr) *written = 0;
  const int fd = Descriptor(file);
  if (fd < 0) return HOST_INVALID_HANDLE;
  uint32_t done = 0;
  const HostError error = HostSystemInUse().write(fd, buffer, length, &done);
  if (written != nullptr) *written = done;
  if (error != HOST_OK) return error;
  // With write-through on, a write is complete only once it is on the device: a failed
  // sync is the write's failure, even though the bytes were handed over.
  if (done > 0 && table[file].writeThrough.load(std::memory_order_relaxed)) {
    return host_real::Sync(fd);
  }
  return HOST_OK;
}

HostError HostReadAt(HostFile file, uint64_t offset, void* buffer, uint32_t length, uint32_t* got) {
  if (got != nullptr) *got = 0;
  const int fd = Descriptor(file);
  if (fd < 0) return HOST_INVALID_HANDLE;
  return HostSystemInUse().readAt(fd, offset, buffer, length, got);
}

HostError HostMapFile(HostFile file, uint64_t size, HostMapUse use, HostFileMap* map) {
  *map = HostFileMap{};
  const int fd = Descriptor(file);
  if (fd < 0) return HOST_INVALID_HANDLE;
  return HostSystemInUse().mapFile(fd, size, use, map);
}

HostError HostWriteAt(HostFile file, uint64_t offset, const void* buffer, uint32_t length,
                      uint32_t* written) {
  if (written != nullptr) *written = 0;
  const int fd = Descriptor(file);
  if (fd < 0) return HOST_INVALID_HANDLE;
  return HostSystemInUse().writeAt(fd, offset, buffer, length, written);
}

HostError HostSetSize(HostFile file, uint32_t size) {
  const int fd = Descriptor(file);
  if (fd < 0) return HOST_INVALID_HANDLE;
  return HostSystemInUse().setSize(fd, size);
}

HostError HostFlush(HostFile file) {
  const int fd = Descriptor(file);
  if (fd < 0) return HOST_INVALID_HANDLE;
  return HostSystemInUse().sync(fd);
}

HostError HostStartWriteBack(HostFile file) {
  const int fd = Descriptor(file);
  if (fd < 0) return HOST_INVALID_HANDLE;
  return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 ? HOST_OK : LastError();
}

HostError HostAdviseSequential(HostFile file) {
  const int fd = Descriptor(file);
  if (fd < 0) return HOST_INVALID_HANDLE;
  int err = ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return err == 0 ? HOST_OK : HostErrorFromErrno(err);
}

HostError HostSetWriteThrough(HostFile file, bool on) {
  if (Descriptor(file) < 0) return HOST_INVALID_HANDLE;
  table[file].writeThrough.store(on, std::memory_order_relaxed);
  return HOST_OK;
}

HostError HostFileSize(HostFile file, uint64_t* size) {
  const int fd = Descriptor(file);
  if (fd < 0) return HOST_INVALID_HANDLE;
  struct stat st;
  if (::fstat(fd, &st) != 0) return LastError();
  *size = static_cast<uint64_t>(st.st_size);
  return HOST_OK;
}

HostError HostFileIdentity(HostFile file, uint64_t* device, uint64_t* inode) {
  const int fd = Descriptor(file);
  if (fd < 0) return HOST_INVALID_HANDLE;
  struct stat st;
  if (::fstat(fd, &st) != 0) return LastError();
  *device = static_cast<uint64_t>(st.st_dev);
  *inode = static_cast<uint64_t>(st.st_ino);
  return HOST_OK;
}

HostError HostFilePermissions(HostFile file, uint32_t* permissions) {
  const int fd = Descriptor(file);
  if (fd < 0) return HOST_INVALID_HANDLE;
  struct stat st;
  if (::fstat(fd, &st) != 0) return LastError();
  *permissions = static_cast<uint32_t>(st.st_mode & 0777);
  return HOST_OK;
}

HostError HostCopyModeAndOwner(HostFile from, HostFile to) {
  const int source = Descriptor(from);
  const int target = Descriptor(to);
  if (source < 0 || target < 0) return HOST_INVALID_HANDLE;
  struct stat st;
  if (::fstat(source, &st) != 0) return LastError();
  if (::geteuid() == 0 && ::fchown(target, st.st_uid, st.st_gid) != 0) return LastError();
  // After the owner: a change of owner clears the set-user and set-group bits.
  if (::fchmod(target, st.st_mode & 07777) != 0) return LastError();
  return HOST_OK;
}

HostError HostFreeSpace(HostFile file, uint32_t* bytes) {
  const int fd = Descriptor(file);
  if (fd < 0) return HOST_INVALID_HANDLE;
  return HostSystemInUse().freeSpace(fd, bytes);
}

HostError HostQueryAttributes(const char* path, uint32_t* attributes) {
  if (path == nullptr || path[0] == '\0') return HOST_FILE_NOT_FOUND;
  struct stat st;
  if (::stat(path, &st) != 0) return LastError();
  uint32_t attrs = 0;
  if (S_ISDIR(st.st_mode)) attrs |= HOST_ATTR_DIRECTORY;
  if (::access(path, W_OK) != 0) attrs |= HOST_ATTR_READONLY;
  if (attributes != nullptr) *attributes = attrs;
  return HOST_OK;
}

HostError HostQueryEntry(const char* path, HostEntryKind* kind) {
  if (path == nullptr || path[0] == '\0') return HOST_FILE_NOT_FOUND;
  struct stat st;
  if (::lstat(path, &st) != 0) return LastError();
  *kind = S_ISREG(st.st_mode)   ? HostEntryKind::kRegular
          : S_ISDIR(st.st_mode) ? HostEntryKind::kDirectory
          : S_ISLNK(st.st_mode) ? HostEntryKind::kSymlink
                                : HostEntryKind::kOther;
  return HOST_OK;
}

HostError HostStampPath(const char* path, HostPathStamp* stamp) {
  if (path == nullptr || path[0] == '\0') return HOST_FILE_NOT_FOUND;
  struct stat st;
  if (::stat(path, &st) != 0) return LastError();
  stamp->device = st.st_dev;
  stamp->inode = st.st_ino;
  stamp->size = static_cast<uint64_t>(st.st_size);
  stamp->modified = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  stamp->changed = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
  return HOST_OK;
}

HostError HostRename(const char* from, const char* to) {
  return HostSystemInUse().rename(from, to);
}

HostError HostReplace(const char* from, const char* to) {
  return HostSystemInUse().replace(from, to);
}

HostError HostDelete(const char* path) {
  return HostSystemInUse().remove(path);
}

HostError HostSyncDirectoryOf(const char* path) {
  return HostSystemInUse().syncDirectoryOf(path);
}

}  // namespace profkit
