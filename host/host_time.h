// Waiting: the host's sleep service. The only way the layers above pause.
#pragma once

#include <cstdint>

namespace profkit {

// Suspends the calling thread for at least the given number of milliseconds.
void HostSleep(uint32_t milliseconds);

}  // namespace profkit
