#include "profile/service/disk_space.h"

#include "host/host_file.h"
#include "profile/service/error_hook.h"
#include "profile/service/profile_slots.h"
#include "profile/store/prf_errors.h"

bool CheckDiskSpace(uint32_t handle, uint32_t length) {
  if (!IsValidProfileHandle(handle)) {
    ErrorHook(PRF_SEVERITY_ERROR, PRF_INVALID_HANDLE);
    return false;
  }
  // The host reports the free bytes of the file system holding the open file directly
  // (already capped at 2^32 - 1); the drive recorded at open names no device here.
  uint32_t free = 0;
  if (HostError error = HostFreeSpace(ProfileEntry(handle).fileHandle, &free); error != HOST_OK) {
    ErrorHook(PRF_SEVERITY_ERROR, error);
    return false;
  }
  if (free > length) return true;
  ErrorHook(PRF_SEVERITY_ERROR, PRF_NO_SPACE);
  return false;
}
