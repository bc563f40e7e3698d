// PROFGEN's lines on standard error. Standard output carries only the one message line of
// the run (messages.h); standard error says what went wrong, where, and what is left:
//
//   failure   one line per failed run, "profgen: FILE: reason", for script errors in the
//             form compilers use, "profgen: demo.rc:14:9: unknown kind word ..."; when the
//             run had already changed the profile (nothing is rolled back) the line ends
//             with "; the profile keeps the changes made before this point"
//   warning   "profgen: PLACE: warning: text" for what a script does that is probably not
//             meant but does not change the outcome; at most WARNING_LIMIT of each kind,
//             then one line with the count of the rest
//
// A run that succeeds without warnings writes nothing on standard error. One run per
// process: the state here is process-wide.
#pragma once

#include <cstdint>
#include <string>

// The kinds of warning, each counted on its own.
enum class WarningKind {
  kKeywordInComment,  // a mode keyword inside a comment (it counts all the same)
  kKeywordInWord,     // a mode keyword inside a longer word (it counts all the same)
  kFieldCut,          // a script field longer than its buffer, cut
  kProgramSkipped,    // a program definition the program list refused (the run goes on)
  kCount
};
constexpr int WARNING_LIMIT = 20;

// "path:line:column", the place of a script error or warning.
std::string ScriptPlace(const char* path, uint32_t line, uint32_t column);

// The reason for the failure that is about to end the run: the text after "profgen: ".
// ErrorExit prints it; the last one set before it wins.
void SetFailureReason(const std::string& reason);

// Sets the reason and ends the run with the message (ErrorExit).
[[noreturn]] void FailWith(int message, const std::string& reason);

// Prints "profgen: PLACE: warning: TEXT", or only counts it once WARNING_LIMIT of its kind
// were printed.
void Warn(WarningKind kind, const std::string& place, const std::string& text);

// Remembers the profile file as the run found it (its bytes, or that it was missing), so
// that a failure can say whether the run changed it. Called once, before the profile is
// opened.
void NoteProfileBefore(const char* path);

// The path NoteProfileBefore noted, for the lines of the phases that get only a handle;
// "the profile" when none was noted.
const char* ProfilePathOfRun();

// The end of every run, once its message line was printed: prints the counts of the
// warnings not shown, then for a failure (message other than 0) its line on standard error,
// then checks standard output. Returns the exit status: the message number, or 2 when the
// message line of a successful run could not be written (host_program_info.h).
int EndRun(int message);
