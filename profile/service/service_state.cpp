/*
 * Starts, configures and resets the service state of the engine bound to the calling thread.
 * StartProfileEngine obtains the work area, empties the profile table and installs the handlers;
 * SetServiceOptions switches deferred writing along with the option word. Clearing the table and
 * choosing an entry both go through SelectCurrentEntry, so the service's entry and the store's
 * image pointer change together.
 */
#include "profile/service/service_state.h"

#include "profile/service/error_hook.h"
#include "profile/service/profile_handlers.h"
#include "profile/store/store_unit.h"

namespace profkit {

namespace {

void EmptyProfileTable(ServiceState& s) {
  for (OpenProfileEntry& entry : s.profiles.entries) entry = OpenProfileEntry{};
  s.profiles.count = 0;
  SelectCurrentEntry(nullptr);
}

}  // namespace

bool StartProfileEngine() {
  ServiceState& s = Service();
  if (s.started) return true;
  InitNls(0, 0, &s.nls);
  // started is still false on this exit, so a later call runs the start-up again instead of
  // returning early.
  if (!HostResizeBlock(s.workArea, REQUEST_WORK_AREA_START)) return false;
  s.workAreaSize = REQUEST_WORK_AREA_START;
  EmptyProfileTable(s);
  InstallProfileHandlers();
  s.started = true;
  return true;
}

void SetServiceOptions(uint32_t mask, uint16_t set) {
  uint32_t& word = Store().optionWord;
  if ((mask & SERVICE_OPTION_WRITE_THROUGH) != 0) {
    // Without write-through nothing is promised per write: the store holds the changes and
    // writes them together when write-through comes back or the file is closed.
    if (set != 0) {
      EndDeferredWrites();
    } else {
      BeginDeferredWrites();
    }
  }
  // Bits outside mask keep their value: word 0x4001 with mask 0x4000 and set 0 becomes 0x0001.
  word = set != 0 ? (word | mask) : (word & ~mask);
}

void SelectCurrentEntry(OpenProfileEntry* entry) {
  Service().current = entry;
  Store().current = entry != nullptr ? &entry->image : nullptr;
}

void ResetProfileService() {
  ServiceState& s = Service();
  EmptyProfileTable(s);
  s.nls = NlsInfo{};
  s.readyFlag = 1;
  s.lockHeld = false;
  s.workArea = HostBlock{};
  s.workAreaSize = 0;
  s.started = false;
  Store().statusWord = 0;
  Store().optionWord = SERVICE_OPTION_WRITE_THROUGH;
  Store().unitDepth = 0;
  Store().deferred = false;
  Store().undo.clear();
  Store().undoBytes.clear();
  Store().unitImages.clear();
  Store().unitFreeSpaceKnown = false;
  ClearErrorHookRecord();
}

}  // namespace profkit
