// The real table: the Linux calls behind the host's file services, and the table in use.
#include "host/host_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace profkit {

namespace {

HostError LastError() {
  return HostErrorFromErrno(errno);
}

// Makes a system call, again while a signal interrupts it.
template <typename Call>
auto Uninterrupted(Call call) {
  for (;;) {
    const auto rc = call();
    if (rc >= 0 || errno != EINTR) return rc;
  }
}

HostError Open(const char* path, const HostOpenOptions& options, int* fdOut, bool* createdOut) {
  int flags = O_CLOEXEC | (options.access == HostAccess::kReadWrite ? O_RDWR : O_RDONLY);
  // A path that is not to be followed is never waited at either: a pipe opens at once (and
  // HostOpen refuses what is not a regular file).
  if (options.noFollow) flags |= O_NOFOLLOW | O_NONBLOCK;
  const auto mode = static_cast<mode_t>(options.createPermissions & 0777);
  int fd = -1;
  bool created = false;
  switch (options.action) {
    case HostOpenAction::kOpenExisting:
      fd = ::open(path, flags);
      break;
    case HostOpenAction::kCreateNew:
      fd = ::open(path, flags | O_CREAT | O_EXCL, mode);
      created = fd >= 0;
      break;
    case HostOpenAction::kOpenOrCreate:
      // Tell "opened" from "created" exactly: try the existing file first, then create it
      // exclusively, and go round again if another process created it in between.
      for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        fd = ::open(path, flags);
        if (fd >= 0 || errno != ENOENT) break;
        fd = ::open(path, flags | O_CREAT | O_EXCL, mode);
        if (fd >= 0) {
          created = true;
        } else if (errno != EEXIST) {
          break;
        }
      }
      break;
  }
  if (fd < 0) return options.noFollow && errno == ELOOP ? HOST_ACCESS_DENIED : LastError();
  *fdOut = fd;
  *createdOut = created;
  return HOST_OK;
}

HostError Lock(int fd, bool exclusive) {
  struct flock lock = {};
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long it grows
  if (Uninterrupted([&] { return ::fcntl(fd, F_OFD_SETLK, &lock); }) == 0) return HOST_OK;
  return (errno == EAGAIN || errno == EACCES) ? HOST_SHARING_VIOLATION : LastError();
}

HostError Seek(int fd, uint32_t offset, uint32_t* reached) {
  const off_t pos = ::lseek(fd, static_cast<off_t>(offset), SEEK_SET);
  if (pos < 0) return LastError();
  if (reached != nullptr) *reached = static_cast<uint32_t>(pos);
  return HOST_OK;
}

// Moves length bytes with step(done), one read or write system call at byte done, taking
// up interrupted ones again; *moved receives the count. A step that moves nothing ends a
// read (end of file).
template <typename Step>
HostError MoveBytes(uint32_t length, uint32_t* moved, bool endsAtZero, Step step) {
  uint32_t done = 0;
  while (done < length) {
    const ssize_t n = Uninterrupted([&] { return step(done); });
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

HostError Read(int fd, void* buffer, uint32_t length, uint32_t* got) {
  auto* out = static_cast<uint8_t*>(buffer);
  return MoveBytes(length, got, true,
                   [&](uint32_t done) { return ::read(fd, out + done, length - done); });
}

HostError ReadAt(int fd, uint64_t offset, void* buffer, uint32_t length, uint32_t* got) {
  auto* out = static_cast<uint8_t*>(buffer);
  return MoveBytes(length, got, true, [&](uint32_t done) {
    return ::pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
  });
}

HostError Write(int fd, const void* buffer, uint32_t length, uint32_t* written) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  return MoveBytes(length, written, false,
                   [&](uint32_t done) { return ::write(fd, in + done, length - done); });
}

HostError WriteAt(int fd, uint64_t offset, const void* buffer, uint32_t length, uint32_t* written) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  return MoveBytes(length, written, false, [&](uint32_t done) {
    return ::pwrite(fd, in + done, length - done, static_cast<off_t>(offset + done));
  });
}

HostError SyncDirectoryOf(const char* path) {
  const std::string p = path != nullptr ? path : "";
  const size_t slash = p.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  const int rc = Uninterrupted([&] { return ::fsync(fd); });
  const int err = errno;
  ::close(fd);
  return rc == 0 ? HOST_OK : HostErrorFromErrno(err);
}

HostError SetSize(int fd, uint32_t size) {
  return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? HOST_OK : LastError();
}

HostError Rename(const char* from, const char* to) {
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

HostError Replace(const char* from, const char* to) {
  return ::rename(from, to) == 0 ? HOST_OK : LastError();
}

HostError Remove(const char* path) {
  return ::unlink(path) == 0 ? HOST_OK : LastError();
}

HostError CreateUnnamed(const char* directory, uint32_t permissions, int* fd) {
  *fd = ::open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(permissions & 0777));
  if (*fd >= 0) return HOST_OK;
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return HOST_INVALID_PARAMETER;
  return LastError();
}

HostError LinkUnnamed(int fd, const char* path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) return HOST_OK;
  return errno == EEXIST ? HOST_FILE_EXISTS : LastError();
}

HostError FreeSpace(int fd, uint32_t* bytes) {
  struct statvfs vfs;
  if (::fstatvfs(fd, &vfs) != 0) return LastError();
  uint64_t total = 0;
  const bool overflow = __builtin_mul_overflow(static_cast<uint64_t>(vfs.f_bavail),
                                               static_cast<uint64_t>(vfs.f_frsize), &total);
  *bytes = (overflow || total > 0xFFFFFFFFu) ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
  return HOST_OK;
}

constexpr HostSystem kReal = {
    .open = Open,
    .lock = Lock,
    .seek = Seek,
    .read = Read,
    .readAt = ReadAt,
    .write = Write,
    .writeAt = WriteAt,
    .sync = host_real::Sync,
    .syncDirectoryOf = SyncDirectoryOf,
    .setSize = SetSize,
    .rename = Rename,
    .replace = Replace,
    .remove = Remove,
    .createUnnamed = CreateUnnamed,
    .linkUnnamed = LinkUnnamed,
    .freeSpace = FreeSpace,
    .mapFile = host_real::MapFile,
    .resizeBlock = host_real::ResizeBlock,
    .allocateRawBlock = host_real::AllocateRawBlock,
    .holdSignals = host_real::HoldSignals,
    .beginThread = host_real::BeginThread,
    .createMsgQueue = host_real::CreateMsgQueue,
    .createStdWindow = host_real::CreateStdWindow,
};

// Constant-initialised and never destroyed: exit handlers (the store's, writing held
// changes) and detached host threads make host calls after static destructors ran.
constinit std::atomic<const HostSystem*> inUse{&kReal};

}  // namespace

HostError host_real::Sync(int fd) {
  return Uninterrupted([&] { return ::fdatasync(fd); }) == 0 ? HOST_OK : LastError();
}

const HostSystem& HostSystemInUse() {
  return *inUse.load(std::memory_order_acquire);
}

const HostSystem& HostRealSystem() {
  return kReal;
}

void HostUseSystem(const HostSystem* system) {
  inUse.store(system != nullptr ? system : &kReal, std::memory_order_release);
}

}  // namespace profkit
