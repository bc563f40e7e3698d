// The one table of prftool's subcommands: each row names a subcommand, how many positional
// arguments it takes, the set of options it takes, its summary line in the overview, its
// help text and the function that runs it. The command line parses against it, the help
// is printed from it, and a test holds the bash completion and the man page to it. Static
// data: nothing to own, nothing fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "prftool/commands/commands.h"
#include "prftool/commands/fleet.h"

namespace profkit {

// Every option any subcommand takes (--help and -h are every subcommand's and not listed).
enum class ToolOption : uint8_t {
  kJson,      // --json
  kHex,       // --hex
  kAtomic,    // --atomic
  kOutput,    // -o OUT
  kSvg,       // --svg OUT
  kOps,       // --ops
  kRc,        // --rc
  kGroup,     // --group TITLE
  kBytes,     // --bytes
  kUpdate,    // --update
  kNul,       // -0
  kTree,      // -r DIR (repeatable)
  kName,      // --name GLOB
  kJobs,      // --jobs N
  kDryRun,    // --dry-run
  kBackup,    // --backup, --backup=SUFFIX
  kNoCreate,  // --no-create
  kApp,       // --app NAME (repeatable)
  kNoDelete,  // --no-delete
  kInPlace,   // --in-place
  kEncoding,  // --encoding CP
  kEscaped,   // --escaped
  kSalvage,   // --salvage
  kCount
};

struct ToolOptionSpec {
  ToolOption option;
  std::string_view spelling;  // as typed: "--json", "-o"
  // For an option followed by its value: what the value is, for "needs a file"; empty for
  // an option without one.
  std::string_view value;
};

// A set of options, one bit each.
struct ToolOptionSet {
  uint32_t bits = 0;
  constexpr bool Has(ToolOption o) const { return (bits >> static_cast<unsigned>(o) & 1u) != 0; }
};
constexpr ToolOptionSet Options(std::initializer_list<ToolOption> options) {
  ToolOptionSet set;
  for (const ToolOption o : options) set.bits |= 1u << static_cast<unsigned>(o);
  return set;
}

struct Subcommand {
  std::string_view name;
  size_t leastPositional;
  size_t mostPositional;
  ToolOptionSet options;
  std::string_view summary;  // its lines in the overview, each ending in a line end
  const char* help;          // prftool help NAME
  int (*run)(const CommandArgs&, const ToolIo&);
  // The words after the name go to run as they are, all positional, with no option and
  // no count checked (help: "prftool help --json" asks for a subcommand of that name).
  bool ownWords = false;
  // The fleet form (commands/fleet.h). kNamed: FILE... then fleetTail words (get's APP KEY),
  // and -r; kTrees: only -r gives several files, the positionals are the one-file form's
  // without FILE (a second FILE could not be told from an APP); kNone: one file only.
  enum class Fleet : uint8_t { kNone, kNamed, kTrees } fleet = Fleet::kNone;
  size_t fleetTail = 0;
  FleetKind fleetKind = FleetKind::kRead;
};

// The rows, in the overview's order; help is the last.
std::span<const Subcommand> Subcommands();
// nullptr when there is no such subcommand.
const Subcommand* FindSubcommand(std::string_view name);

// The options in the order their bits go.
std::span<const ToolOptionSpec> ToolOptions();
// nullptr when spelling is no option of any subcommand.
const ToolOptionSpec* FindToolOption(std::string_view spelling);

// help's handler (command_line.cpp): the overview, or the text of the subcommand its one
// word names.
int RunHelp(const CommandArgs& args, const ToolIo& io);

// prftool --help: the overview, one summary a subcommand.
std::string OverviewHelp();
// prftool help NAME; empty when there is no such subcommand.
std::string SubcommandHelp(std::string_view name);

}  // namespace profkit
