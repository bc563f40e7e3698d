#include "profile/service/service_lock.h"

#include <cassert>

#include "host/host_time.h"
#include "profile/service/service_state.h"

namespace profkit {

namespace {
// The mutex the service opens by the name "dummy": nothing can contend for it in one
// thread, so its handle is a fixed non-zero value.
constexpr uint32_t kServiceMutex = 1;
constexpr uint32_t kReadyPollMilliseconds = 50;
}  // namespace

void EnterProfileService(uint32_t* lockCell) {
  ServiceState& s = Service();
  while (s.readyFlag == 0) HostSleep(kReadyPollMilliseconds);
  assert(!s.lockHeld && "the service lock is never taken twice");
  s.lockHeld = true;
  *lockCell = kServiceMutex;
}

void LeaveProfileService(uint32_t* lockCell) {
  ServiceState& s = Service();
  assert(s.lockHeld && *lockCell == kServiceMutex);
  s.lockHeld = false;
  *lockCell = 0;
}

}  // namespace profkit
