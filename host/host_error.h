// Host error codes: the numbering the emulated host reports, and the one place where a
// Linux errno becomes such a code. Every layer above compares and reports these codes,
// never errno values.
#pragma once

#include <cstdint>

namespace profkit {

using HostError = uint16_t;

constexpr HostError HOST_OK = 0;
constexpr HostError HOST_FILE_NOT_FOUND = 2;
constexpr HostError HOST_PATH_NOT_FOUND = 3;
constexpr HostError HOST_TOO_MANY_OPEN_FILES = 4;
constexpr HostError HOST_ACCESS_DENIED = 5;
constexpr HostError HOST_INVALID_HANDLE = 6;
constexpr HostError HOST_NOT_ENOUGH_MEMORY = 8;
constexpr HostError HOST_NOT_SAME_DEVICE = 17;
constexpr HostError HOST_GEN_FAILURE = 31;
constexpr HostError HOST_SHARING_VIOLATION = 32;
constexpr HostError HOST_NETWORK_ACCESS_DENIED = 65;
constexpr HostError HOST_FILE_EXISTS = 80;
constexpr HostError HOST_INVALID_PARAMETER = 87;
constexpr HostError HOST_INTERRUPTED = 95;
constexpr HostError HOST_DISK_FULL = 112;

// Maps an errno value to the host numbering; anything without its own code is 31.
HostError HostErrorFromErrno(int err);

}  // namespace profkit
