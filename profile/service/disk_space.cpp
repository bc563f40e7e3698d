#include "profile/service/disk_space.h"

#include "host/host_file.h"
#include "profile/service/error_hook.h"
#include "profile/service/profile_slots.h"
#include "profile/store/prf_errors.h"
#include "profile/store/store_state.h"
#include "profile/store/store_unit.h"

namespace profkit {

bool CheckDiskSpace(uint32_t handle, uint32_t length) {
  if (!IsValidProfileHandle(handle)) {
    ErrorHook(PRF_SEVERITY_ERROR, PRF_INVALID_HANDLE);
    return false;
  }
  // The host reports the free bytes of the file system holding the open file directly
  // (already capped at 2^32 - 1); the drive recorded at open names no device here.
  // Inside a unit the host is asked once; later writes of the unit count against that
  // figure less what the unit has added so far (its growth and its journal).
  StoreState& st = Store();
  uint32_t free = 0;
  if (st.unitDepth > 0 && st.unitFreeSpaceKnown) {
    free = st.unitFreeSpace;
  } else {
    if (HostError error = HostFreeSpace(ProfileEntry(handle).fileHandle, &free); error != HOST_OK) {
      ErrorHook(PRF_SEVERITY_ERROR, error);
      return false;
    }
    if (st.unitDepth > 0) {
      st.unitFreeSpace = free;
      st.unitFreeSpaceKnown = true;
    }
  }
  const uint64_t pending = StoreUnitPendingBytes();
  if (uint64_t{free} > uint64_t{length} + pending) return true;
  ErrorHook(PRF_SEVERITY_ERROR, PRF_NO_SPACE);
  return false;
}

}  // namespace profkit
