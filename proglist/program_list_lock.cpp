#include "proglist/program_list_lock.h"

#include <cassert>

#include "profile/service/service_extension.h"

namespace profkit {

namespace {

// The semaphore services of the windowing environment are inert hooks here: each step
// succeeds at once and the handle is a fixed non-zero value.
constexpr uint32_t kSemaphoreHandle = 1;
HostError OpenSemaphoreHook(const char* /*name*/, uint32_t* handle) {
  *handle = kSemaphoreHandle;
  return HOST_OK;
}
HostError RequestSemaphoreHook(uint32_t /*handle*/) {
  return HOST_OK;
}
HostError ReleaseSemaphoreHook(uint32_t /*handle*/) {
  return HOST_OK;
}
void CloseSemaphoreHook(uint32_t /*handle*/) {}

}  // namespace

bool LockProgramList(ProgramListLock* lock) {
  [[maybe_unused]] const bool held = BoundEngine().programList.lockHeld;
  assert(!held && "the program-list lock is never taken twice");
  assert(!ServiceLockHeld() && "lock order: program-list lock before the service lock");
  lock->held = false;
  if (HostHoldSignals(&lock->signals) != HOST_OK) return false;
  HostError rc = OpenSemaphoreHook(PROGRAM_LIST_SEMAPHORE, &lock->semaphore);
  if (rc == HOST_OK) {
    // Waits without a time limit; an interrupted wait is taken up again.
    do {
      rc = RequestSemaphoreHook(lock->semaphore);
    } while (rc == HOST_INTERRUPTED);
    if (rc != HOST_OK) CloseSemaphoreHook(lock->semaphore);
  }
  if (rc != HOST_OK) {
    HostReleaseSignals(&lock->signals);
    return false;
  }
  lock->held = true;
  BoundEngine().programList.lockHeld = true;
  return true;
}

void UnlockProgramList(ProgramListLock* lock) {
  if (!lock->held) return;
  if (ReleaseSemaphoreHook(lock->semaphore) == HOST_OK) CloseSemaphoreHook(lock->semaphore);
  HostReleaseSignals(&lock->signals);
  lock->held = false;
  BoundEngine().programList.lockHeld = false;
}

bool ProgramListLockHeld() {
  return BoundEngine().programList.lockHeld;
}

}  // namespace profkit
