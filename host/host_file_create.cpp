/*
 * Builds a new file's contents before giving it its name, so that the name appears only once the
 * bytes are synced. CreateWhole asks the system table for an unnamed file and turns to a temporary
 * name when that is refused with HOST_INVALID_PARAMETER; both ways share WriteAndSync and
 * SyncNewName. Each stage sets step before it starts, so a failure leaves its own stage named
 * there.
 */
#include "host/host_file_create.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/host_file.h"
#include "host/host_system.h"

namespace profkit {

namespace {

// "a/b" gives "a", "b" gives ".", and "/b" gives "/", where cutting at the slash would leave an
// empty path.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

HostError WriteAndSync(const HostSystem& sys, int fd, const void* bytes, uint32_t length,
                       const char** step) {
  *step = "write";
  uint32_t written = 0;
  HostError e = sys.writeAt(fd, 0, bytes, length, &written);
  // A short write without an error must fail too, or a partial file would be synced and named.
  if (e == HOST_OK && written != length) e = HOST_DISK_FULL;
  if (e != HOST_OK) return e;
  *step = "fdatasync";
  return sys.sync(fd);
}

// The name is in place: it must survive a crash, or the file would vanish after the caller
// was told it exists. When the directory cannot be synced the name is taken away again.
HostError SyncNewName(const HostSystem& sys, const char* path, const char** step) {
  *step = "directory sync";
  const HostError synced = sys.syncDirectoryOf(path);
  if (synced != HOST_OK) ::unlink(path);
  return synced;
}

// The fallback: a temporary name beside path, renamed to path without replacing anything.
HostError CreateThroughTemporaryName(const HostSystem& sys, const char* path, const void* bytes,
                                     uint32_t length, uint32_t permissions, const char** step) {
  *step = "open";
  std::string temp = std::string(path) + "-new.XXXXXX";
  const int reserved = ::mkostemp(temp.data(), O_CLOEXEC);  // a free name
  if (reserved < 0) return HostErrorFromErrno(errno);
  ::close(reserved);
  ::unlink(temp.c_str());
  // mkostemp creates with mode 0600, so only its name is kept: the file is made again here with
  // the caller's permissions, and kCreateNew refuses a name taken in between.
  HostOpenOptions options;
  options.action = HostOpenAction::kCreateNew;
  options.denyWrite = false;
  options.createPermissions = permissions;
  int fd = -1;
  bool created = false;
  HostError e = sys.open(temp.c_str(), options, &fd, &created);
  if (e != HOST_OK) return e;
  e = WriteAndSync(sys, fd, bytes, length, step);
  ::close(fd);
  if (e == HOST_OK) {
    *step = "link";
    e = sys.rename(temp.c_str(), path);  // never over a file there
    // A denial while something stands at path is reported as the name being taken; any other
    // denial stays as it is.
    if (e == HOST_ACCESS_DENIED && ::access(path, F_OK) == 0) e = HOST_FILE_EXISTS;
  }
  if (e != HOST_OK) {
    ::unlink(temp.c_str());
    return e;
  }
  return SyncNewName(sys, path, step);
}

HostError CreateWhole(const char* path, const void* bytes, uint32_t length, uint32_t permissions,
                      const char** step) {
  const HostSystem& sys = HostSystemInUse();
  *step = "open";
  int fd = -1;
  HostError e = sys.createUnnamed(DirectoryOf(path).c_str(), permissions, &fd);
  if (e == HOST_INVALID_PARAMETER) {
    return CreateThroughTemporaryName(sys, path, bytes, length, permissions, step);
  }
  if (e != HOST_OK) return e;
  e = WriteAndSync(sys, fd, bytes, length, step);
  // After a failed write or link nothing needs removing: closing the descriptor frees a file that
  // never got a name.
  if (e == HOST_OK) {
    *step = "link";
    e = sys.linkUnnamed(fd, path);
  }
  ::close(fd);
  return e == HOST_OK ? SyncNewName(sys, path, step) : e;
}

}  // namespace

HostError HostCreateWholeFile(const char* path, const void* bytes, uint32_t length,
                              uint32_t permissions, const char** failedCall) {
  const char* ignored = nullptr;
  const char** step = failedCall != nullptr ? failedCall : &ignored;
  *step = nullptr;
  if (path == nullptr || path[0] == '\0') return HOST_FILE_NOT_FOUND;
  struct stat st;
  // lstat sees a dangling symbolic link as present too. This is only the early answer; a name that
  // appears later is met by the link or rename.
  if (::lstat(path, &st) == 0) return HOST_FILE_EXISTS;
  const HostError e = CreateWhole(path, bytes, length, permissions, step);
  if (e == HOST_OK || e == HOST_FILE_EXISTS) *step = nullptr;
  return e;
}

}  // namespace profkit
