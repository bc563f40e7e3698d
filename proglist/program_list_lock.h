// The program-list lock: serialises program-list changes with any other user of the named
// semaphore "\SEM\VXLSTLCK.SEM" and keeps asynchronous signals from interrupting a handler
// between reading a list and writing it back.
//
// On this host the semaphore steps succeed at once, so the lock amounts to holding the
// process's signals (host/host_signals.h) for the length of a request.
//
// Lock order: the program-list lock is taken first; the service lock is taken and released
// inside it by each profile API call a handler makes. Neither is ever taken twice: taking
// the program-list lock while it or the service lock is held is a programming error
// (asserted).
#pragma once

#include "host/host_signals.h"

namespace profkit {

constexpr const char PROGRAM_LIST_SEMAPHORE[] = "\\SEM\\VXLSTLCK.SEM";

struct ProgramListLock {
  HostSignalHold signals;
  uint32_t semaphore = 0;  // the semaphore's handle while the lock holds
  bool held = false;
};

// True when the lock holds. Failure (the signals cannot be held, or the semaphore cannot
// be opened or requested): false, with nothing held.
bool LockProgramList(ProgramListLock* lock);
// Releases the semaphore, closes it and releases the signals; always succeeds. Nothing
// when the lock is not held.
void UnlockProgramList(ProgramListLock* lock);

// True while some handler holds the program-list lock (for checks of the lock order).
bool ProgramListLockHeld();

// Takes the lock for a scope and releases it at the scope's end.
struct ScopedProgramListLock {
  ProgramListLock lock;
  bool Take() { return LockProgramList(&lock); }
  ~ScopedProgramListLock() { UnlockProgramList(&lock); }
  ScopedProgramListLock() = default;
  ScopedProgramListLock(const ScopedProgramListLock&) = delete;
  ScopedProgramListLock& operator=(const ScopedProgramListLock&) = delete;
};

}  // namespace profkit
