// What a prftool subcommand is handed to talk to the world, and the exit statuses every
// subcommand returns. The streams are the caller's; a subcommand only writes to them.
//
// Exit statuses (every subcommand): 0 success; 1 the file has problems (check), the value
// is not there (get, delete) or an edit failed; 2 a bad command line, a file that cannot be
// opened or read as a profile, or a batch line that does not parse. Every error is one line
// on err naming the file and the reason.
#pragma once

#include <iosfwd>

namespace profkit {

struct ToolIo {
  std::istream* in;            // apply's operations when no OPS file is named; the profile for "-"
  std::ostream* out;           // results
  std::ostream* err;           // errors, one line each
  bool outIsTerminal = false;  // out is a terminal: get ends a raw value with a line end
};

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitTrouble = 2;

}  // namespace profkit
