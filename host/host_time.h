// Time: the host's sleep service (the only way the layers above pause) and its clock.
#pragma once

#include <cstdint>

namespace profkit {

// Suspends the calling thread for at least the given number of milliseconds.
void HostSleep(uint32_t milliseconds);

// Nanoseconds of a clock that only goes forward (not the time of day): for telling how long
// ago something happened.
int64_t HostMonotonicNanoseconds();

}  // namespace profkit
