#include "host/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host_fault_point.h"

namespace {

struct OpenFile {
  int fd = -1;
  bool writeThrough = false;
};

// Index 0 is never handed out, so a zero handle always means "none". Never destroyed: exit
// handlers (the store's, writing held changes) use files after static destructors ran.
std::vector<OpenFile>& Table() {
  static auto* table = new std::vector<OpenFile>(1);
  return *table;
}

constexpr size_t kMaxFiles = 65535;

OpenFile* Lookup(HostFile file) {
  auto& table = Table();
  if (file == HOST_NO_FILE || file >= table.size() || table[file].fd < 0) return nullptr;
  return &table[file];
}

HostError LastError() {
  return HostErrorFromErrno(errno);
}

// Makes a system call, again while a signal interrupts it; with interruptOnce (the seam's
// kInterrupt) the first attempt is taken as interrupted without being made.
template <typename Call>
auto Uninterrupted(bool interruptOnce, Call call) {
  for (;;) {
    if (interruptOnce) {
      interruptOnce = false;
      continue;
    }
    const auto rc = call();
    if (rc >= 0 || errno != EINTR) return rc;
  }
}

// fdatasync, again when a signal interrupted it; false with errno set when it failed.
bool SyncData(int fd, bool interruptOnce = false) {
  return Uninterrupted(interruptOnce, [&] { return ::fdatasync(fd); }) == 0;
}

}  // namespace

// --- files ----------------------------------------------------------------------------

namespace {

// Opens path as options say and takes the deny-write lock; *fd is the descriptor on success.
HostError OpenOnce(const char* path, const HostOpenOptions& options, int* fdOut, bool* createdOut) {
  int flags = O_CLOEXEC | (options.access == HostAccess::kReadWrite ? O_RDWR : O_RDONLY);
  if (options.noFollow) flags |= O_NOFOLLOW | O_NONBLOCK;
  int fd = -1;
  bool created = false;
  if (const auto fault = HostFaultPoint(HostFaultOp::kOpen)) return HostFaultError(*fault);
  switch (options.action) {
    case HostOpenAction::kOpenExisting:
      fd = ::open(path, flags);
      break;
    case HostOpenAction::kCreateNew:
      fd = ::open(path, flags | O_CREAT | O_EXCL,
                  static_cast<mode_t>(options.createPermissions & 0777));
      created = fd >= 0;
      break;
    case HostOpenAction::kOpenOrCreate:
      // Tell "opened" from "created" exactly: try the existing file first, then create it
      // exclusively, and go round again if another process created it in between.
      for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        fd = ::open(path, flags);
        if (fd >= 0 || errno != ENOENT) break;
        fd = ::open(path, flags | O_CREAT | O_EXCL,
                    static_cast<mode_t>(options.createPermissions & 0777));
        if (fd >= 0) {
          created = true;
        } else if (errno != EEXIST) {
          break;
        }
      }
      break;
  }
  if (fd < 0) return options.noFollow && errno == ELOOP ? HOST_ACCESS_DENIED : LastError();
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
    // A file this open made is removed again when the lock fails: a failed open leaves
    // nothing behind. Not when another handle holds the lock: the file is in its use.
    const auto fault = HostFaultPoint(HostFaultOp::kLock);
    if (fault && *fault != HostFaultKind::kInterrupt) {
      ::close(fd);
      if (created) ::unlink(path);
      return HostFaultError(*fault);
    }
    struct flock lock = {};
    lock.l_type = options.access == HostAccess::kReadWrite ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however long it grows
    const int rc =
        Uninterrupted(fault.has_value(), [&] { return ::fcntl(fd, F_OFD_SETLK, &lock); });
    if (rc != 0) {
      const int err = errno;
      ::close(fd);
      if (created && err != EAGAIN && err != EACCES) ::unlink(path);
      return (err == EAGAIN || err == EACCES) ? HOST_SHARING_VIOLATION : HostErrorFromErrno(err);
    }
  }

  *fdOut = fd;
  *createdOut = created;
  return HOST_OK;
}

// True when path names the file open as fd (same device and inode); with noFollow, path
// itself, not a symbolic link's target.
bool NamesFile(const char* path, int fd, bool noFollow) {
  struct stat atPath;
  struct stat open;
  return (noFollow ? ::lstat(path, &atPath) : ::stat(path, &atPath)) == 0 &&
         ::fstat(fd, &open) == 0 && atPath.st_dev == open.st_dev && atPath.st_ino == open.st_ino;
}

constexpr int kReopenAttempts = 16;

}  // namespace

HostOpenResult HostOpen(const char* path, const HostOpenOptions& options) {
  HostOpenResult result;
  if (path == nullptr || path[0] == '\0') {
    result.error = HOST_FILE_NOT_FOUND;
    return result;
  }
  auto& table = Table();
  size_t slot = 1;
  while (slot < table.size() && table[slot].fd >= 0) ++slot;
  if (slot > kMaxFiles) {
    result.error = HOST_TOO_MANY_OPEN_FILES;
    return result;
  }

  int fd = -1;
  bool created = false;
  // A file replaced by a rename while this open waited for its lock is no longer the one
  // at the path: a change made through it would land in the replaced file and be lost. So
  // the open goes round again until the file it locked is the one the path names.
  for (int attempt = 0;; ++attempt) {
    const HostError error = OpenOnce(path, options, &fd, &created);
    if (error != HOST_OK) {
      result.error = error;
      return result;
    }
    if (!options.denyWrite || NamesFile(path, fd, options.noFollow)) break;
    ::close(fd);
    fd = -1;
    if (attempt == kReopenAttempts) {
      // Renamed over again and again: another writer is at work on it.
      result.error = HOST_SHARING_VIOLATION;
      return result;
    }
  }

  if (slot == table.size()) table.emplace_back();
  table[slot].fd = fd;
  table[slot].writeThrough = options.writeThrough;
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

HostError HostClose(HostFile file) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) return HOST_INVALID_HANDLE;
  int fd = f->fd;
  f->fd = -1;
  f->writeThrough = false;
  // Closing the descriptor drops its lock as well.
  return ::close(fd) == 0 ? HOST_OK : LastError();
}

HostError HostSeek(HostFile file, uint32_t offset, uint32_t* reached) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) return HOST_INVALID_HANDLE;
  const auto fault = HostFaultPoint(HostFaultOp::kSeek);
  if (fault && *fault != HostFaultKind::kShort) {
    if (reached != nullptr) *reached = 0;
    return HostFaultError(*fault);
  }
  uint32_t target = offset;
  if (fault == HostFaultKind::kShort && target > 0) --target;
  off_t pos = ::lseek(f->fd, static_cast<off_t>(target), SEEK_SET);
  if (pos < 0) return LastError();
  if (reached != nullptr) *reached = static_cast<uint32_t>(pos);
  return HOST_OK;
}

namespace {

// What the seam does to one read or write: cut it short, or interrupt its first system call.
struct Transfer {
  bool shortened = false;
  bool interrupted = false;
};

// The common start of a read or write: the handle looked up, the call counted by the seam,
// a failing fault answered, a short one halving length. Null (with *error) when the call
// ends here.
OpenFile* StartTransfer(HostFile file, HostFaultOp op, uint32_t* length, Transfer* transfer,
                        HostError* error) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) {
    *error = HOST_INVALID_HANDLE;
    return nullptr;
  }
  const auto fault = HostFaultPoint(op);
  transfer->shortened = fault == HostFaultKind::kShort;
  transfer->interrupted = fault == HostFaultKind::kInterrupt;
  if (fault && !transfer->shortened && !transfer->interrupted) {
    *error = HostFaultError(*fault);
    return nullptr;
  }
  if (transfer->shortened) *length /= 2;
  return f;
}

// Moves length bytes with step(done), one read or write system call at byte done, retrying
// EINTR; *moved receives the count. A step that moves nothing ends a read (end of file).
template <typename Step>
HostError MoveBytes(uint32_t length, uint32_t* moved, bool endsAtZero, bool interrupted,
                    Step step) {
  uint32_t done = 0;
  while (done < length) {
    const ssize_t n = Uninterrupted(interrupted, [&] { return step(done); });
    interrupted = false;
    if (n < 0) {
      if (moved != nullptr) *moved = done;
      return LastError();
    }
    if (n == 0 && endsAtZero) break;
    done += static_cast<uint32_t>(n);
  }
  if (moved != nullptr) *moved = done;
  return HOST_OK;
}

}  // namespace

HostError HostRead(HostFile file, void* buffer, uint32_t length, uint32_t* got) {
  if (got != nullptr) *got = 0;
  Transfer transfer;
  HostError error = HOST_OK;
  OpenFile* f = StartTransfer(file, HostFaultOp::kRead, &length, &transfer, &error);
  if (f == nullptr) return error;
  auto* out = static_cast<uint8_t*>(buffer);
  return MoveBytes(length, got, true, transfer.interrupted,
                   [&](uint32_t done) { return ::read(f->fd, out + done, length - done); });
}

HostError HostWrite(HostFile file, const void* buffer, uint32_t length, uint32_t* written) {
  if (written != nullptr) *written = 0;
  Transfer transfer;
  HostError error = HOST_OK;
  OpenFile* f = StartTransfer(file, HostFaultOp::kWrite, &length, &transfer, &error);
  if (f == nullptr) return error;
  const auto* in = static_cast<const uint8_t*>(buffer);
  uint32_t done = 0;
  error = MoveBytes(length, &done, false, transfer.interrupted,
                    [&](uint32_t at) { return ::write(f->fd, in + at, length - at); });
  if (written != nullptr) *written = done;
  if (error != HOST_OK) return error;
  // With write-through on, a write is complete only once it is on the device: a failed
  // sync is the write's failure, even though the bytes were handed over.
  if (f->writeThrough && done > 0 && !SyncData(f->fd)) return LastError();
  return HOST_OK;
}

HostError HostReadAt(HostFile file, uint64_t offset, void* buffer, uint32_t length, uint32_t* got) {
  if (got != nullptr) *got = 0;
  Transfer transfer;
  HostError error = HOST_OK;
  OpenFile* f = StartTransfer(file, HostFaultOp::kRead, &length, &transfer, &error);
  if (f == nullptr) return error;
  auto* out = static_cast<uint8_t*>(buffer);
  return MoveBytes(length, got, true, transfer.interrupted, [&](uint32_t done) {
    return ::pread(f->fd, out + done, length - done, static_cast<off_t>(offset + done));
  });
}

HostError HostWriteAt(HostFile file, uint64_t offset, const void* buffer, uint32_t length,
                      uint32_t* written) {
  if (written != nullptr) *written = 0;
  Transfer transfer;
  HostError error = HOST_OK;
  OpenFile* f = StartTransfer(file, HostFaultOp::kWrite, &length, &transfer, &error);
  if (f == nullptr) return error;
  const auto* in = static_cast<const uint8_t*>(buffer);
  error = MoveBytes(length, written, false, transfer.interrupted, [&](uint32_t done) {
    return ::pwrite(f->fd, in + done, length - done, static_cast<off_t>(offset + done));
  });
  if (error != HOST_OK) return error;
  // A shortened write stands for a disk that filled up part way.
  return transfer.shortened ? HOST_DISK_FULL : HOST_OK;
}

HostError HostSetSize(HostFile file, uint32_t size) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) return HOST_INVALID_HANDLE;
  if (const auto fault = HostFaultPoint(HostFaultOp::kSetSize)) return HostFaultError(*fault);
  return ::ftruncate(f->fd, static_cast<off_t>(size)) == 0 ? HOST_OK : LastError();
}

HostError HostFlush(HostFile file) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) return HOST_INVALID_HANDLE;
  const auto fault = HostFaultPoint(HostFaultOp::kFlush);
  if (fault && *fault != HostFaultKind::kInterrupt) return HostFaultError(*fault);
  return SyncData(f->fd, fault.has_value()) ? HOST_OK : LastError();
}

HostError HostStartWriteBack(HostFile file) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) return HOST_INVALID_HANDLE;
  return ::sync_file_range(f->fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 ? HOST_OK : LastError();
}

HostError HostAdviseSequential(HostFile file) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) return HOST_INVALID_HANDLE;
  int err = ::posix_fadvise(f->fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return err == 0 ? HOST_OK : HostErrorFromErrno(err);
}

HostError HostSetWriteThrough(HostFile file, bool on) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) return HOST_INVALID_HANDLE;
  f->writeThrough = on;
  return HOST_OK;
}

HostError HostFileSize(HostFile file, uint64_t* size) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) return HOST_INVALID_HANDLE;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return LastError();
  *size = static_cast<uint64_t>(st.st_size);
  return HOST_OK;
}

HostError HostFileIdentity(HostFile file, uint64_t* device, uint64_t* inode) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) return HOST_INVALID_HANDLE;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return LastError();
  *device = static_cast<uint64_t>(st.st_dev);
  *inode = static_cast<uint64_t>(st.st_ino);
  return HOST_OK;
}

HostError HostFilePermissions(HostFile file, uint32_t* permissions) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) return HOST_INVALID_HANDLE;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return LastError();
  *permissions = static_cast<uint32_t>(st.st_mode & 0777);
  return HOST_OK;
}

HostError HostCopyModeAndOwner(HostFile from, HostFile to) {
  OpenFile* source = Lookup(from);
  OpenFile* target = Lookup(to);
  if (source == nullptr || target == nullptr) return HOST_INVALID_HANDLE;
  struct stat st;
  if (::fstat(source->fd, &st) != 0) return LastError();
  if (::geteuid() == 0 && ::fchown(target->fd, st.st_uid, st.st_gid) != 0) return LastError();
  // After the owner: a change of owner clears the set-user and set-group bits.
  if (::fchmod(target->fd, st.st_mode & 07777) != 0) return LastError();
  return HOST_OK;
}

HostError HostFreeSpace(HostFile file, uint32_t* bytes) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) return HOST_INVALID_HANDLE;
  if (const auto pinned = HostFaultPinnedFreeSpace()) {
    *bytes = *pinned;
    return HOST_OK;
  }
  struct statvfs vfs;
  if (::fstatvfs(f->fd, &vfs) != 0) return LastError();
  uint64_t total = 0;
  bool overflow = __builtin_mul_overflow(static_cast<uint64_t>(vfs.f_bavail),
                                         static_cast<uint64_t>(vfs.f_frsize), &total);
  *bytes = (overflow || total > 0xFFFFFFFFu) ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
  return HOST_OK;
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

HostError HostRename(const char* from, const char* to) {
  if (const auto fault = HostFaultPoint(HostFaultOp::kRename)) return HostFaultError(*fault);
  // The host refuses to rename over an existing file. The kernel checks and renames in one
  // step, so a file that appears at the target in between is never overwritten; only a file
  // system without that support falls back to looking first.
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return HOST_OK;
  if (errno == EEXIST) return HOST_ACCESS_DENIED;
  if (errno != EINVAL && errno != ENOSYS) return LastError();
  struct stat st;
  if (::lstat(to, &st) == 0) return HOST_ACCESS_DENIED;
  return ::rename(from, to) == 0 ? HOST_OK : LastError();
}

HostError HostReplace(const char* from, const char* to) {
  if (const auto fault = HostFaultPoint(HostFaultOp::kRename)) return HostFaultError(*fault);
  return ::rename(from, to) == 0 ? HOST_OK : LastError();
}

HostError HostDelete(const char* path) {
  if (const auto fault = HostFaultPoint(HostFaultOp::kDelete)) return HostFaultError(*fault);
  return ::unlink(path) == 0 ? HOST_OK : LastError();
}

HostError HostSyncDirectoryOf(const char* path) {
  const auto fault = HostFaultPoint(HostFaultOp::kFlush);
  if (fault && *fault != HostFaultKind::kInterrupt) return HostFaultError(*fault);
  const std::string p = path != nullptr ? path : "";
  const size_t slash = p.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  const int rc = Uninterrupted(fault.has_value(), [&] { return ::fsync(fd); });
  const int err = errno;
  ::close(fd);
  return rc == 0 ? HOST_OK : HostErrorFromErrno(err);
}
