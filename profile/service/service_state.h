// The profile service's state (the service's part of an engine) and its start-up.
//
// One ServiceState per engine (profile/service/engine.h); Service() is the one of the engine
// bound to the calling thread (its default engine when none is bound). Three things the store below
// also reads live in the store's own state (Store(), profile/store/store_state.h): the status word,
// the service option word and the current file image. SelectCurrentEntry keeps the service's
// current entry and the store's current image together.
//
// Lifecycle: every program, fuzz target and test fixture starts the engine with
// StartProfileEngine before its first profile request. The work area, the table and any
// open profiles end with their engine (its destructor writes held changes, removes the
// journals and closes the files still open).
#pragma once

#include <cstdint>

#include "common/nls.h"
#include "host/host_memory.h"
#include "profile/service/engine_control.h"
#include "profile/service/open_profile_table.h"
#include "profile/store/store_state.h"

namespace profkit {

constexpr uint32_t REQUEST_WORK_AREA_START = 16284;  // bytes StartProfileEngine obtains

struct ServiceState {
  // Filled at start-up for the current country and code page; used to cut text on a
  // character boundary.
  NlsInfo nls;
  OpenProfileEntry* current = nullptr;  // entry of the running profile request
  OpenProfileTable profiles;
  // A request may start only while it is non-zero. Nothing in this engine changes it.
  uint16_t readyFlag = 1;
  bool lockHeld = false;  // between EnterProfileService and LeaveProfileService
  // The request work area and its recorded size. Invariant: workArea.size() ==
  // workAreaSize; the size only grows once obtained (request_layout.h).
  HostBlock workArea;
  uint32_t workAreaSize = 0;
  bool started = false;  // StartProfileEngine succeeded
};

// The ServiceState of the engine bound to the calling thread (engine.h); the request path
// reaches it many times a request, so it is read as Store() is (store_state.h).
extern thread_local ServiceState* tBoundService PROFKIT_FAST_TLS;
[[gnu::cold]] ServiceState& BindDefaultService();
inline ServiceState& Service() {
  ServiceState* s = tBoundService;
  return __builtin_expect(s != nullptr, 1) ? *s : BindDefaultService();
}

// The start-up (StartProfileEngine) and the option word (SetServiceOptions) are declared
// in engine_control.h, the part of this state a program may reach.

// Makes entry (nullptr: none) the current entry, and its image the store's current image.
void SelectCurrentEntry(OpenProfileEntry* entry);

// ---- Test only: never called by a program. ----

// Puts the service and the store state back as a fresh process has them (not started, no
// work area, empty table, option word 0x4000, status word 0) and clears the error hook's
// record, so that the next StartProfileEngine starts again. Files still open in the table
// are not closed. The dispatch table is kept.
void ResetProfileService();

}  // namespace profkit
