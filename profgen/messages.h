// PROFGEN's messages: seven numbered texts, one of which ends every run. The number of the
// message is also the process exit status.
//
// Output line: the text, one blank and the line end ("%s %s\n" with an empty second text),
// on standard output, exactly once per run.
#pragma once

#include <cstddef>

constexpr int MSG_SUCCESS = 0;
constexpr int MSG_INI_ERROR = 1;
constexpr int MSG_RC_ERROR = 2;
constexpr int MSG_UPDATE_ERROR = 3;
constexpr int MSG_NO_MEMORY = 4;
constexpr int MSG_INVALID_PARAMETERS = 5;
constexpr int MSG_WRONG_VERSION = 6;

// The text of a message; "" for a number without one.
const char* MessageText(int number);

// Copies at most size - 1 characters of the message into buffer and terminates it (an
// unknown number gives ""). Nothing is written when size is 0.
void LookupMessage(int number, char* buffer, size_t size);

// Prints the output line of a message.
void PrintMessage(int number);

// The error exit of every phase: prints the message, then its line on standard error
// (diagnostics.h), and ends the process with its number as exit status (2 when standard
// output could not take the message line). Nothing is closed or written back first: whatever
// the profile service has written is already in the file.
[[noreturn]] void ErrorExit(int number);

// ---- Test only: never called by a program. ----

// While a hook is set, ErrorExit calls it with the message number in place of printing and
// ending the process; the fuzz targets end the run they are in this way. A hook must not
// return (it throws or jumps); should one return, ErrorExit goes on to print and exit.
// nullptr removes the hook.
void SetErrorExitHook(void (*hook)(int number));
