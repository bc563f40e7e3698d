// The two requests every program answers the same way: "--help" and "--version", each
// recognised only as the sole argument, so that no profile or script is ever created under
// either name and no other argument form of any program changes meaning. The answer goes
// to standard output and the program ends with status 0.
//
// --version prints "NAME (profkit) VERSION", VERSION being the project's version from the
// top CMakeLists.txt, and then one line saying which profile format the program writes.
#pragma once

#include <string>

namespace profkit {

struct ProgramInfoText {
  const char* name;    // the program's name, as the user types it
  const char* help;    // the whole --help text, ending with a line end
  const char* writes;  // the format line of --version, without its line end
};

// The --version text of a program: two lines, each with its line end.
std::string VersionText(const ProgramInfoText& info);

// When the arguments (argv[0] the program name) are exactly "--help" or "--version",
// prints the answer to standard output and returns the exit status: 0, or 2 when standard
// output could not take it (a line on standard error says so). Otherwise returns -1 and
// prints nothing.
int AnswerInfoRequest(int argc, char** argv, const ProgramInfoText& info);

// Ends a run's use of standard output: flushes it and checks that everything written
// reached it. When it did not, prints "NAME: standard output: cannot write: REASON" on
// standard error and returns 2 for a status of 0 (the run's result was lost, so it is no
// success); any other status is returned as it is, the failure it reports being the
// user's first concern.
int FinishStandardOutput(const char* name, int status);

}  // namespace profkit
