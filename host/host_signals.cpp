#include "host/host_signals.h"

#include <pthread.h>

#include <initializer_list>

namespace {

struct SignalFault {
  uint32_t calls = 0;
  uint32_t nth = 0;  // 0: nothing armed
  bool persistent = false;
};
SignalFault& Fault() {
  static SignalFault fault;
  return fault;
}
bool InjectedFailure() {
  SignalFault& f = Fault();
  if (f.nth == 0) return false;
  uint32_t n = ++f.calls;
  return n == f.nth || (f.persistent && n > f.nth);
}

// Every signal except those the program raises on itself by a fault.
sigset_t AsynchronousSignals() {
  sigset_t set;
  sigfillset(&set);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&set, s);
  return set;
}

}  // namespace

HostError HostHoldSignals(HostSignalHold* hold) {
  hold->held = false;
  if (InjectedFailure()) return HOST_GEN_FAILURE;
  sigset_t set = AsynchronousSignals();
  int rc = pthread_sigmask(SIG_BLOCK, &set, &hold->saved);
  if (rc != 0) return HostErrorFromErrno(rc);
  hold->held = true;
  return HOST_OK;
}

void HostReleaseSignals(HostSignalHold* hold) {
  if (!hold->held) return;
  pthread_sigmask(SIG_SETMASK, &hold->saved, nullptr);
  hold->held = false;
}

void HostSignalFaultArm(uint32_t nth, bool persistent) {
  Fault() = SignalFault{0, nth, persistent};
}

void HostSignalFaultReset() {
  Fault() = SignalFault{};
}
