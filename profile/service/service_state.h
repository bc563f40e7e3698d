// The profile service's process-wide state and its start-up.
//
// One ServiceState per process (Service()). Three things the store below also reads live in
// the store's own state (Store(), profile/store/store_state.h): the status word, the service
// option word and the current file image. SelectCurrentEntry keeps the service's current
// entry and the store's current image together.
//
// Lifecycle: the driver obtains the request work area (ObtainRequestWorkArea), then calls
// InitProfileService once. Nothing is torn down: the work area, the table and any open
// profiles end with the process.
#pragma once

#include <cstdint>

#include "common/nls.h"
#include "host/host_memory.h"
#include "profile/service/open_profile_table.h"
#include "profile/store/store_state.h"

constexpr uint32_t REQUEST_WORK_AREA_START = 16284;  // bytes the driver obtains at start

struct ServiceState {
  // Filled by the driver at start for the current country and code page; used to cut text
  // on a character boundary.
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
  // PROFGEN's profile state (1 unusable .. 5 current level), decided once at start-up and
  // read by its script reader; 0 until decided.
  uint16_t profileState = 0;
};

// The one instance of the process.
ServiceState& Service();

// Obtains the request work area with REQUEST_WORK_AREA_START bytes and records that size.
// False when the block cannot be had (the area is then unchanged). Called once, before any
// profile request.
bool ObtainRequestWorkArea();

// Creates the open-profile table with its one unused entry 0 and a count of 0, and installs
// the profile handlers in the dispatcher. Called once by the driver after it obtained the
// work area.
void InitProfileService();

// Sets (set != 0) or clears (set == 0) the bits of mask in the service option word; no other
// bit changes. Only SERVICE_OPTION_WRITE_THROUGH (0x4000) is read, by the store's writes.
void SetServiceOptions(uint32_t mask, uint16_t set);

// Makes entry (nullptr: none) the current entry, and its image the store's current image.
void SelectCurrentEntry(OpenProfileEntry* entry);

// TEST ONLY: puts the service and the store state back as a fresh process has them (no
// work area, empty table, option word 0x4000, status word 0) and clears the error hook's
// record. Files still open in the table are not closed. The dispatch table is kept.
void TEST_ResetProfileService();
