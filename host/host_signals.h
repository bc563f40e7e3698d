// Holding the process's signals: for the span of a hold, asynchronous signals (interrupt,
// termination, hang-up, user signals, alarms, ...) are blocked for the calling thread and
// stay pending; they are delivered when the hold is released. Signals raised by a fault of
// the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT) are never
// held: blocking them would turn a crash into a hang or undefined behaviour.
//
// A hold remembers the signal mask it replaced; releasing puts that mask back, so holds
// nest only as a stack (release in the reverse order of holding).
#pragma once

#include <signal.h>

#include <cstdint>

#include "host/host_error.h"

namespace profkit {

struct HostSignalHold {
  sigset_t saved;     // the mask before the hold
  bool held = false;  // between a successful HostHoldSignals and HostReleaseSignals
};

// Blocks the asynchronous signals. HOST_OK, or the host code of the failure (the mask is
// then unchanged and hold->held false). HostFaultOp::kHoldSignals of the test seam.
HostError HostHoldSignals(HostSignalHold* hold);
// Puts the mask of the hold back; nothing when the hold is not held.
void HostReleaseSignals(HostSignalHold* hold);

}  // namespace profkit
