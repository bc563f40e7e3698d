// The engine as a program drives it: its start-up, the option word, and the outcome of the
// last request beyond what the call returned (the status word, and why a unit failed to
// reach its file). Part of the door (profile_service.h): programs and tools reach the
// engine's state only through these calls, never through the service's or the store's
// state records.
//
// None of them sends a request or takes the service lock; call them between requests.
#pragma once

#include <cstdint>

#include "profile/store/service_options.h"

namespace profkit {

// The engine's start-up, the one every program uses before its first profile request:
//   1. the national-language information (Service().nls) for the current country and the
//      process's code page (InitNls(0, 0), ZEL_CODEPAGE);
//   2. the request work area, REQUEST_WORK_AREA_START bytes (service_state.h), its size recorded;
//   3. the open-profile table with its one unused entry 0 and a count of 0, no current
//      entry, and the profile handlers installed in the dispatcher.
// The program-list requests are not part of it: a program that sends them installs their
// handlers afterwards (InstallProgramListHandlers, proglist/program_list.h).
// True once started. False when the work area cannot be had (not enough memory): the
// engine is then not started (no work area, the table and the dispatcher as they were) and
// a later call tries again. Once it succeeded, a later call changes nothing and returns
// true, so that a tool opening one profile after another keeps the ones it holds open (and
// a work area that has grown keeps its size).
bool StartProfileEngine();

// Sets (set != 0) or clears (set == 0) the bits of mask in the service option word; no other
// bit changes. Only SERVICE_OPTION_WRITE_THROUGH (0x4000) is read, by the store's writes.
void SetServiceOptions(uint32_t mask, uint16_t set);

// The status word: the error code the last request of the store or of a profile handler
// left (PRF_OK when it succeeded or left none). Every profile request clears it on entry.
uint16_t EngineStatusWord();
// Sets the status word to PRF_OK, so that a code read afterwards is one a later request
// left. Changes nothing else.
void ClearEngineStatus();

// Why the last unit that failed to reach its file failed: the step as a phrase ("the
// journal could not be written", ...) and the host's code; step is nullptr while no failure
// was recorded since ClearUnitFailure. The status word then says PRF_WRITE_FAILED; this is
// for a diagnostic. The text lives as long as the program.
struct UnitFailure {
  const char* step = nullptr;
  uint16_t hostError = 0;
};
UnitFailure LastUnitFailure();
// Forgets the recorded step (the host code is left as it was), so that a step read after a
// request is that request's.
void ClearUnitFailure();

// What the last open and close left to say beyond their results (profile_open.h): the
// host's code of the last open that failed (0 when it named none; OpenFailureReason has the
// words), whether the last open that succeeded made the file or took an empty one as new,
// and whether the last close left its journal behind (StrayJournalNote has the words).
// ClearStrayJournal forgets the journal, so that one seen after a close is that close's.
uint16_t LastOpenFailureError();
bool LastOpenCreated();
bool StrayJournalLeft();
void ClearStrayJournal();

}  // namespace profkit
