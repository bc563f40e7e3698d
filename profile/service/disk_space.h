// The free-space check made before a value is written.
//
// CheckDiskSpace(handle, length) answers true when the file system holding the open
// profile has strictly more free bytes than length. Free space is the host's figure for the
// open file (HostFreeSpace), saturated at 2^32 - 1, so a drive with more free space than
// that counts as exactly 4294967295 bytes. Outside a unit of several writes only the value
// is counted; inside one (store_unit.h) the host is asked once, and each later check
// counts the value plus what the unit has already added (growth and journal bytes).
//
// False, with the reason passed to the error hook, when:
//   - the handle names no open profile                    PRF_INVALID_HANDLE
//   - the host cannot report the free space               the host's error code
//   - the free space is not larger than length            PRF_NO_SPACE
// It sends no request and does not touch the status word. REQUIRES: the service lock is
// held (WriteProfileData calls it inside its request span).
#pragma once

#include <cstdint>

namespace profkit {

bool CheckDiskSpace(uint32_t handle, uint32_t length);

}  // namespace profkit
