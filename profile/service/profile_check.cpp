/*
 * Checks an open profile's image under the service lock, held from the handle test until the
 * report is filled.
 */
#include "profile/service/profile_check.h"

#include "profile/service/profile_slots.h"
#include "profile/service/service_lock.h"

namespace profkit {

bool CheckOpenProfile(uint32_t handle, CheckReport* report) {
  uint32_t lock = 0;
  EnterProfileService(&lock);
  const bool valid = IsValidProfileHandle(handle);
  if (valid) {
    // The length passed is imageLength, since the buffer's own size can differ from it.
    const FileImage& image = ProfileEntry(handle).image;
    *report = CheckProfileBytes(image.data.data(), image.imageLength);
  }
  LeaveProfileService(&lock);
  return valid;
}

}  // namespace profkit
