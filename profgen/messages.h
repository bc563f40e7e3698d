// PROFGEN's messages: seven numbered texts, one of which ends every run. The number of the
// message is also the process exit status.
//
// Output line: the text, one blank and the line end ("%s %s\n" with an empty second text),
// on standard output, exactly once per run.
#pragma once

#include <cstddef>

#include "profgen/run_result.h"

namespace profkit {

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

// Prints what a run says (run_result.h) as PROFGEN does: the warnings on standard error,
// the message line on standard output, then the counts of the warnings not shown and, for
// a failure, its line on standard error; then checks standard output. Returns the exit
// status: the message number, or 2 when the message line of a successful run could not be
// written (host_program_info.h). Nothing to print for message -1: returns its status.
int PrintRun(const ProfgenResult& run);

}  // namespace profkit
