#include "host/host_error_name.h"

namespace profkit {

namespace {

struct NamedError {
  HostError code;
  const char* name;
};

// Every code host_error.h defines. The texts say what a user of this host understands:
// "permission denied" rather than the host's own "access denied", since on Linux that is
// what a read-only file or a missing permission shows as everywhere else.
constexpr NamedError kNames[] = {
    {HOST_OK, "no error"},
    {HOST_FILE_NOT_FOUND, "no such file"},
    {HOST_PATH_NOT_FOUND, "no such directory"},
    {HOST_TOO_MANY_OPEN_FILES, "too many open files"},
    {HOST_ACCESS_DENIED, "permission denied"},
    {HOST_INVALID_HANDLE, "invalid handle"},
    {HOST_NOT_ENOUGH_MEMORY, "not enough memory"},
    {HOST_NOT_SAME_DEVICE, "not on the same file system"},
    {HOST_GEN_FAILURE, "general failure"},
    {HOST_SHARING_VIOLATION, "in use by another program"},
    {HOST_NETWORK_ACCESS_DENIED, "network access denied"},
    {HOST_FILE_EXISTS, "file exists"},
    {HOST_INVALID_PARAMETER, "invalid parameter"},
    {HOST_INTERRUPTED, "interrupted"},
    {HOST_DISK_FULL, "disk full"},
};

}  // namespace

std::string HostErrorName(HostError error) {
  for (const NamedError& n : kNames) {
    if (n.code == error) return n.name;
  }
  return "general failure";
}

}  // namespace profkit
