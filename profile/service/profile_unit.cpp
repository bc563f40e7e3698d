#include "profile/service/profile_unit.h"

#include "profile/service/error_hook.h"
#include "profile/service/service_lock.h"

namespace profkit {

ProfileUnit BeginProfileUnit() {
  uint32_t lock = 0;
  EnterProfileService(&lock);
  const ProfileUnit unit = BeginStoreUnit();
  LeaveProfileService(&lock);
  return unit;
}

uint16_t EndProfileUnit(const ProfileUnit& unit, uint16_t commit) {
  uint32_t lock = 0;
  EnterProfileService(&lock);
  const uint16_t status = Store().statusWord;
  const bool ok = EndStoreUnit(unit, commit != 0);
  const bool failedWrite = commit != 0 && !ok;
  // The status word belongs to the requests; a unit that ends well leaves it as it was.
  if (!failedWrite) Store().statusWord = status;
  LeaveProfileService(&lock);
  if (failedWrite) ErrorHook(PRF_SEVERITY_ERROR, PRF_WRITE_FAILED);
  return ok ? 1 : 0;
}

}  // namespace profkit
