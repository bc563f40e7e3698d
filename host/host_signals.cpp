#include "host/host_signals.h"

#include <pthread.h>

#include <initializer_list>

#include "host/host_system.h"

namespace profkit {

namespace {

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
  return HostSystemInUse().holdSignals(hold);
}

HostError host_real::HoldSignals(HostSignalHold* hold) {
  sigset_t set = AsynchronousSignals();
  int rc = pthread_sigmask(SIG_BLOCK, &set, &hold->saved);
  if (rc != 0) return HostErrorFromErrno(rc);
  hold->held = true;
  return HOST_OK;
}

void HostReleaseSignals(HostSignalHold* hold) {
  if (!hold->held) return;
  // Setting the whole mask keeps signals blocked that were blocked before the hold.
  pthread_sigmask(SIG_SETMASK, &hold->saved, nullptr);
  hold->held = false;
}

}  // namespace profkit
