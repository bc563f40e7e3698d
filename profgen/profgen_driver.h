// PROFGEN's driver: one run, strictly in order: argument check, version gate, start-up,
// profile classification, then the phases that apply (the conversion of an old program
// list, the update script, the RC script), the version stamp, the Main/Utilities fix-up,
// the close and the final message. A failure ends the run at once: the phase returns its
// message (diagnostics.h) and nothing after it runs. Each change is one unit of the engine;
// the run as a whole is not rolled back: the units completed before an error stay (changes
// held for a new profile are written when the engine ends). The profile of a failed run is
// left open, as the process is about to end.
#pragma once

#include <cstdint>

#include "profgen/arguments.h"
#include "profgen/run_result.h"
#include "profgen/version_gate.h"

namespace profkit {

// What one run carries from phase to phase.
struct ProfgenRun {
  ProfgenArguments arguments;
  ReleaseClass release = ReleaseClass::kNone;
  uint32_t profile = 0;  // handle of the open profile, once opened
  // The profile's state (profile_state.h: 1 unusable .. 5 current level), decided once by
  // the classification; 0 until then.
  uint16_t state = 0;
};

// Runs PROFGEN over argv (argv[0] is the program name) and returns what the run says, which
// only --help and --version have printed (they answer alone). PROFGEN's main prints the
// rest (PrintRun, messages.h) and ends with its status; nothing here ends the process.
ProfgenResult RunProfgen(int argc, char** argv);

// The Main/Utilities fix-up of the driver's step 8 (main_utilities.h): no memory for the list
// of groups ends the run with message 4; a change the list's rules refuse is skipped; one
// that failed in the host or the engine ends it with message 1. Returns the message that
// ends the run, or 0.
[[nodiscard]] int RunMainUtilitiesFixUp(uint32_t profile);

}  // namespace profkit
