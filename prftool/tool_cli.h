// prftool's command line: parses the arguments, runs one subcommand, and returns the exit
// status. main() is a thin wrapper over RunPrftool so that tests can run the tool in
// process as well as end to end.
//
// Exit statuses (every subcommand): 0 success; 1 the file has problems (check), the value
// is not there (get, delete) or an edit failed; 2 a bad command line, a file that cannot be
// opened or read as a profile, or a batch line that does not parse. Every error is one line
// on err naming the file and the reason.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct ToolIo {
  std::istream* in;            // apply's operations when no OPS file is named; the profile for "-"
  std::ostream* out;           // results
  std::ostream* err;           // errors, one line each
  bool outIsTerminal = false;  // out is a terminal: get ends a raw value with a line end
};

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitTrouble = 2;

// args excludes the program name.
int RunPrftool(const std::vector<std::string>& args, const ToolIo& io);
