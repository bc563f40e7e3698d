// Whether a program-list change PROFGEN asked for was refused or failed, read from the
// error hook's record (error_hook.h): the caller clears the record (ClearEngineReason,
// engine_reason.h) right before the change and asks when the change returned 0.
//
// A refusal is what the list's own rules give (a forbidden title character, a protected
// group, a title already there, a full list, a wrong kind): the phase skips the change. A
// fault is a failure of the host or the engine (a write, a read, memory): the profile then
// does not hold what the scripts asked for, and the run must not end as a success. A
// failure that left no code at all (neither in the record nor in the status word) counts as a
// fault: every refusal has its code.
#pragma once

#include <string>

namespace profkit {

// True when the failed change failed in the host or the engine, not by a refusal.
bool ListFailureIsFault();

// The end of the run after a change that failed in the host or the engine: sets the
// failure "WHAT: REASON" (at place in a script, when given), the reason in words as the
// engine and the host give it, and returns message (diagnostics.h).
[[nodiscard]] int ListFailure(int message, const std::string& what, const std::string& place = "");

}  // namespace profkit
