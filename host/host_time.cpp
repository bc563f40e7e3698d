#include "host/host_time.h"

#include <chrono>
#include <thread>

namespace profkit {

void HostSleep(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace profkit
