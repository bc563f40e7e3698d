// PROFGEN's diagnostics: what a run collects to say on standard error. Standard output
// carries only the one message line of the run (messages.h); standard error says what went
// wrong, where, and what is left. The run collects them here and returns them as data
// (run_result.h); main prints them (PrintRun, messages.h) as:
//
//   failure   one line per failed run, "profgen: FILE: reason", for script errors in the
//             form compilers use, "profgen: demo.rc:14:9: unknown kind word ..."; when the
//             run had already changed the profile (nothing is rolled back) the line ends
//             with "; the profile keeps the changes made before this point"
//   warning   "profgen: PLACE: warning: text" for what a script does that is probably not
//             meant but does not change the outcome; at most WARNING_LIMIT of each kind,
//             then one line with the count of the rest
//
// A run that succeeds without warnings writes nothing on standard error. One run at a time:
// the state here is process-wide, and the driver starts each run with ResetDiagnostics.
//
// A failure ends the run by being returned: every phase that can fail returns the message
// that ends the run, or MSG_SUCCESS (0) to go on; Fail sets the reason and gives the
// message back, so that a phase ends with "return Fail(MSG_..., reason);".
#pragma once

#include <cstdint>
#include <string>

#include "profgen/run_result.h"

namespace profkit {

// The kinds of warning, each counted on its own.
enum class WarningKind {
  kKeywordInComment,  // a mode keyword inside a comment (it counts all the same)
  kKeywordInWord,     // a mode keyword inside a longer word (it counts all the same)
  kFieldCut,          // a script field longer than its buffer, cut
  kProgramSkipped,    // a program definition the program list refused (the run goes on)
  kStrayJournal,      // the profile's journal could not be removed after a run that succeeded
  kCount
};
constexpr int WARNING_LIMIT = 20;

// "path:line:column", the place of a script error or warning.
std::string ScriptPlace(const char* path, uint32_t line, uint32_t column);

// Sets the reason for the failure that ends the run (the text after "profgen: ") and
// returns message. The last one set before the run ends wins. FailAt: the same, at place
// in a script ("PLACE: reason" on its line).
[[nodiscard]] int Fail(int message, const std::string& reason);
[[nodiscard]] int FailAt(int message, const std::string& place, const std::string& reason);

// Keeps the warning "PLACE: warning: TEXT", or only counts it once WARNING_LIMIT of its kind
// were kept.
void Warn(WarningKind kind, const std::string& place, const std::string& text);

// Remembers the profile file as the run found it (its bytes, or that it was missing), so
// that a failure can say whether the run changed it. Called once, before the profile is
// opened.
void NoteProfileBefore(const char* path);

// The path NoteProfileBefore noted, for the lines of the phases that get only a handle;
// "the profile" when none was noted.
const char* ProfilePathOfRun();

// Forgets everything a run before collected.
void ResetDiagnostics();

// The end of every run: what it collected, with the failure for a message other than 0
// (a default reason when none was set) and what the failure left of the profile, read now.
ProfgenResult EndRun(int message);

}  // namespace profkit
