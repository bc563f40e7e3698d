/*
 * Reads and resets outcome fields directly in the store of the engine bound to the calling thread,
 * so a thread that bound none sees its own default engine's values.
 */
#include "profile/service/engine_control.h"

#include "profile/store/store_state.h"

namespace profkit {

uint16_t EngineStatusWord() {
  return Store().statusWord;
}

void ClearEngineStatus() {
  Store().statusWord = PRF_OK;
}

UnitFailure LastUnitFailure() {
  return {Store().unitFailure, Store().unitFailureError};
}

void ClearUnitFailure() {
  Store().unitFailure = nullptr;
}

uint16_t LastOpenFailureError() {
  return Store().openFailureError;
}

bool LastOpenCreated() {
  return Store().openCreated;
}

bool StrayJournalLeft() {
  return !Store().strayJournal.empty();
}

void ClearStrayJournal() {
  Store().strayJournal.clear();
}

}  // namespace profkit
