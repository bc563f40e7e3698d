// The service lock: every profile API routine holds it from before it touches the request
// work area until it has read the results back; handlers and store routines run only inside
// that span and never take it themselves.
//
// The engine has one thread, so the lock is never contended: entering waits while the ready
// flag is 0 (it never is) and takes the service's mutex, which here always succeeds at once.
// The lock cell is the caller's own variable; it holds the mutex while the lock is held.
// REQUIRES: the lock is not already held (it is never taken twice).
#pragma once

#include <cstdint>

namespace profkit {

void EnterProfileService(uint32_t* lockCell);
// REQUIRES: lockCell is the cell given to the matching EnterProfileService.
void LeaveProfileService(uint32_t* lockCell);

}  // namespace profkit
