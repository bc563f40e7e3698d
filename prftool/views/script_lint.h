// prftool lint: PROFGEN's errors and warnings for an RC script or an update script, without
// touching any profile of the user's.
//
// There is one reader of scripts, PROFGEN's own (profgen/), and what it says about a script
// depends on the records it has read and on what the program list makes of them (a title
// the list refuses is a warning, a program already in its group is skipped before its
// fields are parsed). So LintScript does not read the script a second way: it runs PROFGEN's
// driver in this process over a new profile in a private temporary directory that is
// removed afterwards, with the version check off (-V), the script as the RC script (or, for
// an update script, as the update script beside an empty RC script), and takes what the
// run says as data (profgen/run_result.h). What it reports is therefore exactly what
// PROFGEN reports for that script on a new profile; on an existing profile PROFGEN may say
// less (a program already in its group is not looked at again). The driver starts the
// profile engine of the process: one lint per process, with no other use of the engine.
//
// Each diagnostic becomes one line, as PROFGEN words it without "profgen: ":
//   PLACE: warning: TEXT          (PLACE is SCRIPT:LINE:COLUMN)
//   PLACE: error: TEXT            the failure that ended the run, at its place in the
//                                 script; a failure without a place is "SCRIPT: error: TEXT"
//                                 (TEXT without the script's name where it starts with it)
//   N more warnings (...) not shown
// What PROFGEN adds about the state it left the (scratch) profile in is dropped.
#pragma once

#include <string>
#include <vector>

namespace profkit {

struct LintResult {
  bool ran = false;  // false: the scratch run could not be made (reason says why)
  std::string reason;
  std::vector<std::string> lines;  // the diagnostics, in PROFGEN's order
  int message = 0;                 // PROFGEN's message number (its exit status)
  int warnings = 0;                // warning lines among them
  bool failed() const { return message != 0; }
};

// script as given by the user (it names the places). update: an update script.
LintResult LintScript(const std::string& script, bool update);

}  // namespace profkit
