#include "host/host_thread.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "host/host_system.h"

namespace profkit {

namespace {

struct Start {
  HostThreadProc proc;
  void* arg;
};

void* Run(void* start) {
  // Copied out and freed before the routine runs, so a routine that never returns holds no heap
  // memory.
  Start s = *static_cast<Start*>(start);
  delete static_cast<Start*>(start);
  s.proc(s.arg);
  return nullptr;
}

}  // namespace

int HostBeginThread(HostThreadProc proc, void* arg, size_t stackBytes) {
  return HostSystemInUse().beginThread(proc, arg, stackBytes);
}

int host_real::BeginThread(HostThreadProc proc, void* arg, size_t stackBytes) {
  auto* start = new (std::nothrow) Start{proc, arg};
  if (start == nullptr) return ENOMEM;
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc == 0) {
    rc = pthread_attr_setstacksize(&attr, std::max(stackBytes, kHostMinThreadStack));
    if (rc == 0) rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    if (rc == 0) rc = pthread_create(&thread, &attr, Run, start);
    pthread_attr_destroy(&attr);
  }
  if (rc != 0) delete start;
  return rc;
}

}  // namespace profkit
