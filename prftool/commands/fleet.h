// INTERNAL to prftool's commands: the fleet form of a subcommand, over several FILEs and the
// trees of -r (fleet_files.h), up to --jobs files at once (fleet_run.h), and the dry run of a
// subcommand that writes.
//
// Each file goes through the one-file subcommand, run on it alone as `prftool SUB FILE ...`
// runs it (same bytes written), in a child of its own. What it ended as is one line a file,
// in the order of the files (named ones as given, those of -r sorted by path):
//   FILE: sound | damaged (N problems; see prftool check FILE)      check
//   FILE: converted | already classic                               convert
//   FILE: changed | unchanged                                       set, delete, apply, compact,
//                                                                   load
//   FILE: same | differs, then the diff's lines                     diff
//   FILE: LINE, one for each line the subcommand printed            dump, get, export
//   FILE: failed: REASON                                            any
// and a closing summary ("995 converted, 4 already classic, 1 failed"). --json gives one
// document instead: {"format": "prftool-fleet", "version": 1, "command", "dryRun",
// "files": [{"path", "outcome", "status", "message", "output"}], "summary": {OUTCOME: N}}.
// Exit status 0 when every file ended as asked, 1 when one did not (failed, damaged, differs,
// not there), 2 for a bad command line or a -r DIR that cannot be read (nothing run then).
//
// A dry run (--dry-run) runs the subcommand on a copy of each file in a directory of its own
// under $TMPDIR (removed after), never on the file: nothing is written beside it, no journal,
// no side file. Each file's output is then the diff from the file to what it would become
// (the lines of `prftool diff`), with the same outcome, summary and status as the real run.
// --backup[=SUFFIX] keeps a file that is about to change as FILE+SUFFIX (".bak"): the run
// first finds on a copy whether it changes, and only then writes and syncs the backup and
// runs on the file. convert keeps a file in the newer format (the only one it changes) so
// before converting it; the classic copy then takes FILE's name.
#pragma once

#include <string>
#include <vector>

#include "prftool/commands/commands.h"

namespace profkit {

enum class FleetKind {
  kCheck,    // check
  kRead,     // dump, get, export: the output is the result
  kDiff,     // diff: each FILE against the reference, the last positional
  kWrite,    // set, delete, apply, compact, load: the file is changed in place
  kConvert,  // convert: the newer format to the classic one, in process
};

struct FleetCommand {
  std::string name;
  FleetKind kind;
  int (*run)(const CommandArgs&, const ToolIo&);
};

// files: the FILEs named; tail: the positionals after them (get's APP KEY, diff's REF).
int RunFleet(const FleetCommand& command, const std::vector<std::string>& files,
             const std::vector<std::string>& tail, const CommandArgs& args, const ToolIo& io);

// --no-create on set, apply and load: a missing path is reported and refused (true), never
// created.
bool RefuseMissing(const CommandArgs& args, const std::string& path, const ToolIo& io);

// The lines of `prftool diff` from an empty profile to the profile at path (what a new
// profile there holds), for repair's dry run.
std::string DiffFromNothing(const std::string& path);

// The one-file form of a writing subcommand with --dry-run or --backup: prints the diff
// (dry run) or the subcommand's own output, the subcommand's errors as they are, and
// returns its status.
int RunOneWithCopy(const FleetCommand& command, const CommandArgs& args, const ToolIo& io);

}  // namespace profkit
