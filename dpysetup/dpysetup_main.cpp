// dpysetup [/h] [/D:driver] [/C:profile] [/Q:file]: writes the display-driver keys (and for
// MERDRV32 the font keys) into a profile file, or copies the install target of the system
// profile into a text file. Prints nothing on standard output; the exit status says the
// outcome (dpysetup_run.h), and a failure gets one line on standard error.
#include <cstdio>
#include <string>
#include <vector>

#include "dpysetup/dpysetup_run.h"
#include "host/host_program_info.h"

using namespace profkit;

namespace {

constexpr const char kHelp[] =
    "usage: dpysetup /D:DRIVER /C:PROFILE\n"
    "       dpysetup /Q:FILE\n"
    "\n"
    "Writes the display-driver keys for DRIVER (and for MERDRV32 the font keys) into the\n"
    "profile file PROFILE through the host's profile services, then, on the host level that\n"
    "calls for it, runs prfdown over it. /Q copies the install target of the system\n"
    "profile (ZEL_SYSTEM_PROFILE) into FILE instead. Option letters in either case; a colon\n"
    "after the letter is optional. Exit status 0, 2 (options), 4 (profile not opened), 6 or\n"
    "8 (a key not written), or 100 plus prfdown's status; the reason goes to standard error,\n"
    "dpysetup's own before prfdown's. A driver other than KOLDRV32, MERDRV32 and PELDRVA,\n"
    "and an argument that is ignored, get a warning there.\n"
    "\n"
    "  /h          (first) end at once with status 0\n"
    "  --help      this text\n"
    "  --version   the version and the format written\n";

const ProgramInfoText kInfo = {
    "dpysetup", kHelp,
    "writes through the host's profile services (the newer record-tagged format from host "
    "level 20.10 on, the classic format below it); prfdown converts it where the host level "
    "calls for it"};

}  // namespace

int main(int argc, char** argv) {
  if (const int answered = AnswerInfoRequest(argc, argv, kInfo); answered >= 0) return answered;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string diagnostic;
  const int status = RunDpySetup(args, &diagnostic, [](const std::string& line) {
    // Said before the converter runs, so that its own line comes after this one.
    std::fprintf(stderr, "dpysetup: %s\n", line.c_str());
    std::fflush(stderr);
  });
  if (!diagnostic.empty()) std::fprintf(stderr, "dpysetup: %s\n", diagnostic.c_str());
  return status;
}
