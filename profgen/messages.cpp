#include "profgen/messages.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/host_program_info.h"

namespace profkit {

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

int PrintRun(const ProfgenResult& run) {
  if (run.message < 0) return run.status;
  for (const ProfgenWarning& w : run.warnings) {
    std::fprintf(stderr, "profgen: %s: warning: %s\n", w.place.c_str(), w.text.c_str());
  }
  PrintMessage(run.message);
  for (const ProfgenHeldWarnings& h : run.held) {
    std::fprintf(stderr, "profgen: %llu more warnings (%s) not shown\n",
                 static_cast<unsigned long long>(h.count), h.kind.c_str());
  }
  if (run.message != MSG_SUCCESS) {
    const std::string place = run.failurePlace.empty() ? "" : run.failurePlace + ": ";
    std::fprintf(stderr, "profgen: %s%s%s\n", place.c_str(), run.failure.c_str(),
                 run.profileNote.c_str());
  }
  return FinishStandardOutput("profgen", run.message);
}

}  // namespace profkit
