// Two writers timed against each other: the first runs, and at its stepth host call (a
// pause point of the host's test seam, host_fault.h) the second runs whole. The two-writer
// tests walk step = 1, 2, ... until the second no longer ran, and check after each round
// that nothing either writer reported as done was lost.
#pragma once

#include <cstdint>
#include <functional>

#include "host/host_fault.h"

namespace profkit {

struct TimedRound {
  bool firstOk = false;
  bool secondRan = false;  // false: the first made fewer than step calls
  bool secondOk = false;
};

// Resets the seam before and after the round.
inline TimedRound RunSecondAtStep(uint32_t step, const std::function<bool()>& first,
                                  const std::function<bool()>& second) {
  TimedRound round;
  HostFaultReset();
  uint32_t calls = 0;
  HostFaultSetPause([&](HostFaultOp, uint32_t) {
    if (++calls != step) return;
    round.secondRan = true;
    round.secondOk = second();
  });
  round.firstOk = first();
  HostFaultReset();
  return round;
}

}  // namespace profkit
