/*
 * Maps message numbers to fixed texts and ends a failed run with one. Copying and printing both go
 * through MessageText, whose range check keeps an unknown number from indexing outside the table.
 * ErrorExit prints first, then lets EndRun settle the exit status.
 */
#include "profgen/messages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "profgen/diagnostics.h"

namespace {

// Message n is entry n of the table; the texts are fixed, byte for byte.
constexpr const char* kMessages[] = {
    "PROFGEN.EXE - Successful completion",
    "PROFGEN.EXE - Error in INI file",
    "PROFGEN.EXE - Error in RC file",
    "PROFGEN.EXE - Error in update file",
    "PROFGEN.EXE - Error when allocating memory",
    "PROFGEN.EXE - Error - invalid parameters",
    "PROFGEN.EXE - Error - wrong OS version",
};
constexpr int kMessageCount = sizeof kMessages / sizeof kMessages[0];

void (*errorExitHook)(int) = nullptr;

}  // namespace

const char* MessageText(int number) {
  return number >= 0 && number < kMessageCount ? kMessages[number] : "";
}

void LookupMessage(int number, char* buffer, size_t size) {
  if (size == 0) return;
  const char* text = MessageText(number);
  size_t n = std::strlen(text);
  // One byte is kept for the NUL: with size 8 a known message is cut to "PROFGEN" and the NUL goes
  // to buffer[7].
  if (n > size - 1) n = size - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

void PrintMessage(int number) {
  std::printf("%s %s\n", MessageText(number), "");
}

void SetErrorExitHook(void (*hook)(int number)) {
  errorExitHook = hook;
}

void ErrorExit(int number) {
  if (errorExitHook != nullptr) errorExitHook(number);
  PrintMessage(number);
  std::exit(EndRun(number));
}
