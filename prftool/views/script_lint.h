// prftool lint: PROFGEN's errors and warnings for an RC script or an update script, without
// touching any profile of the user's.
//
// There is one reader of scripts, PROFGEN's own (profgen/), and what it says about a script
// depends on the records it has read and on what the program list makes of them (a title
// the list refuses is a warning, a program already in its group is skipped before its
// fields are parsed). So LintScript does not read the script a second way: it runs PROFGEN
// itself, in a child process, over a new profile in a private temporary directory that is
// removed afterwards, with the version check off (-V), the script as the RC script (or, for
// an update script, as the update script beside an empty RC script). What it reports is
// therefore exactly what PROFGEN reports for that script on a new profile; on an existing
// profile PROFGEN may say less (a program already in its group is not looked at again).
//
// Each line of PROFGEN's standard error becomes one diagnostic, without "profgen: ":
//   PLACE: warning: TEXT          as PROFGEN gives it (PLACE is SCRIPT:LINE:COLUMN)
//   PLACE: error: TEXT            the failure that ended the run, at its place in the
//                                 script; a failure without a place is "SCRIPT: error: TEXT"
//   N more warnings (...) not shown   as PROFGEN gives it
// What PROFGEN adds about the state it left the (scratch) profile in is dropped.
#pragma once

#include <string>
#include <vector>

struct LintResult {
  bool ran = false;  // false: the child could not be started (reason says why)
  std::string reason;
  std::vector<std::string> lines;  // the diagnostics, in PROFGEN's order
  int message = 0;                 // PROFGEN's message number (its exit status)
  int warnings = 0;                // warning lines among them
  bool failed() const { return message != 0; }
};

// script as given by the user (it names the places). update: an update script.
LintResult LintScript(const std::string& script, bool update);

// One line of PROFGEN's standard error as a diagnostic (see above); scratchProfile is the
// path of the profile PROFGEN ran over, whose notes are dropped. Exposed for the tests.
std::string LintLine(const std::string& profgenLine, const std::string& script,
                     const std::string& scratchProfile);
