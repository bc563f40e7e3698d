#include "profile/service/profile_lookup.h"

#include "profile/service/open_profile_table.h"
#include "profile/service/profile_slots.h"
#include "profile/service/service_lock.h"
#include "profile/service/service_state.h"
#include "profile/store/record_find.h"
#include "profile/store/store_state.h"

namespace profkit {

bool ProfileHasApp(uint32_t handle, const char* app, bool* found) {
  *found = false;
  if (app == nullptr) return false;
  uint32_t lock = 0;
  EnterProfileService(&lock);
  // Stays false for an invalid handle.
  bool walked = false;
  if (IsValidProfileHandle(handle)) {
    OpenProfileEntry& entry = ProfileEntry(handle);
    // FindApp is given no image, so the entry has to be made current first.
    SelectCurrentEntry(&entry);
    AppRecord record;
    uint32_t offset = 0;
    *found = FindApp(entry.fileHandle, app, &record, &offset);
    // "Not found" leaves the status word at 0; a failed read or a broken link does not.
    walked = *found || Store().statusWord == PRF_OK;
  }
  LeaveProfileService(&lock);
  return walked;
}

}  // namespace profkit
