/*
 * Translates errno values into the host's error codes with one switch, several errno values
 * sharing a code.
 */
#include "host/host_error.h"

#include <cerrno>

namespace profkit {

HostError HostErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return HOST_OK;
    case ENOENT:
      return HOST_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return HOST_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return HOST_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return HOST_ACCESS_DENIED;
    case EBADF:
      return HOST_INVALID_HANDLE;
    case ENOMEM:
      return HOST_NOT_ENOUGH_MEMORY;
    case EXDEV:
      return HOST_NOT_SAME_DEVICE;
    // EWOULDBLOCK may equal EAGAIN, as on Linux; a second label with the same value would not
    // compile, hence the guard.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ETXTBSY:
      return HOST_SHARING_VIOLATION;
    case EEXIST:
      return HOST_FILE_EXISTS;
    case EINVAL:
      return HOST_INVALID_PARAMETER;
    case EINTR:
      return HOST_INTERRUPTED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return HOST_DISK_FULL;
    // Unlisted values, such as EIO, become a general failure, never HOST_OK.
    default:
      return HOST_GEN_FAILURE;
  }
}

}  // namespace profkit
