/*
 * Turns an argument list into one subcommand run and its exit status. RunPrftool answers help and
 * version requests first, then looks the first argument up in kSubcommands, whose row says which
 * options and how many positional arguments the subcommand accepts. The parsed result goes to the
 * row's function in a CommandArgs, and what that function returns becomes the exit status. A bad
 * command line found here ends in UsageError before the subcommand runs, so no profile has been
 * opened by then.
 */
#include "prftool/tool_cli.h"

#include <ostream>

#include "host/host_program_info.h"
#include "prftool/tool_commands.h"
#include "prftool/tool_help.h"

namespace {

// One row of the command table. The takes flags only decide whether the parser accepts an option;
// which options exclude each other is left to the run function, as RunExport does for --ops and
// --rc.
struct Subcommand {
  std::string_view name;
  int (*run)(const CommandArgs&, const ToolIo&);
  size_t leastPositional;
  size_t mostPositional;
  bool takesJson;
  bool takesHex;
  bool takesAtomic = false;
  bool takesOutput = false;  // -o OUT
  bool takesSvg = false;     // --svg OUT
  bool takesOps = false;
  bool takesBytes = false;
  bool takesRc = false;
  bool takesNul = false;  // -0
  bool takesUpdate = false;
};

// Rows without designators fill the flags in declaration order, so a new flag must go after the
// existing ones: the fifth boolean of map's row is takesSvg. help has no row because RunPrftool
// handles it before the lookup.
constexpr Subcommand kSubcommands[] = {
    {"dump", RunDump, 1, 3, true, false},
    {"check", RunCheck, 1, 1, true, false},
    {"get", RunGet, 3, 3, false, true},
    {"set", RunSet, 4, 4, false, true},
    {"delete", RunDelete, 2, 3, false, false},
    {"apply", RunApply, 1, 2, false, false, true},
    {"repair", RunRepair, 1, 1, false, false, false, true},
    {"compact", RunCompact, 1, 1, false, false},
    {"programs", RunPrograms, 1, 1, true, false},
    {"map", RunMap, 1, 1, true, false, false, false, true},
    {.name = "export",
     .run = RunExport,
     .leastPositional = 1,
     .mostPositional = 1,
     .takesJson = false,
     .takesHex = false,
     .takesOps = true,
     .takesRc = true},
    {.name = "diff",
     .run = RunDiff,
     .leastPositional = 2,
     .mostPositional = 2,
     .takesJson = true,
     .takesHex = false,
     .takesOps = true,
     .takesBytes = true},
    {.name = "list",
     .run = RunList,
     .leastPositional = 1,
     .mostPositional = 2,
     .takesJson = false,
     .takesHex = false,
     .takesNul = true},
    {"load", RunLoad, 1, 2, false, false},
    {.name = "lint",
     .run = RunLint,
     .leastPositional = 1,
     .mostPositional = 1,
     .takesJson = false,
     .takesHex = false,
     .takesUpdate = true},
};

// An empty subcommand points to the overview; a name adds itself, so a bad dump line ends in (see:
// prftool help dump).
int UsageError(const ToolIo& io, std::string_view subcommand, const std::string& reason) {
  ReportError(io, "",
              reason + " (see: prftool help" +
                  (subcommand.empty() ? "" : " " + std::string(subcommand)) + ")");
  return kExitTrouble;
}

int RunHelp(const std::vector<std::string>& args, const ToolIo& io) {
  if (args.size() > 2) return UsageError(io, "help", "help takes at most one subcommand");
  if (args.size() == 1) {
    *io.out << OverviewHelp();
    return kExitOk;
  }
  if (args[1] == "--help" || args[1] == "-h") {
    *io.out << SubcommandHelp("help");
    return kExitOk;
  }
  const std::string text = SubcommandHelp(args[1]);
  if (text.empty()) return UsageError(io, "", "no such subcommand: " + args[1]);
  *io.out << text;
  return kExitOk;
}

}  // namespace

int RunPrftool(const std::vector<std::string>& args, const ToolIo& io) {
  if (args.empty()) {
    *io.err << OverviewHelp();
    return kExitTrouble;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    *io.out << OverviewHelp();
    return kExitOk;
  }
  if (args.size() == 1 && args[0] == "--version") {
    *io.out << VersionText({"prftool", "", "writes the classic profile format"});
    return kExitOk;
  }
  if (args[0] == "help") return RunHelp(args, io);

  const Subcommand* command = nullptr;
  for (const Subcommand& c : kSubcommands) {
    if (c.name == args[0]) command = &c;
  }
  if (command == nullptr) return UsageError(io, "", "no such subcommand: " + args[0]);

  // Options are recognised anywhere before "--"; everything else, including "-" and
  // arguments starting with a single dash, is positional.
  CommandArgs parsed;
  // After the first "--" each later argument is positional, so set F A K -- --x stores the text
  // --x.
  bool optionsEnded = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (a == "--help" || a == "-h")) {
      *io.out << SubcommandHelp(command->name);
      return kExitOk;
    } else if (!optionsEnded && a == "--json" && command->takesJson) {
      parsed.json = true;
    } else if (!optionsEnded && a == "--hex" && command->takesHex) {
      parsed.hex = true;
    } else if (!optionsEnded && a == "--atomic" && command->takesAtomic) {
      parsed.atomic = true;
    } else if (!optionsEnded && a == "-o" && command->takesOutput) {
      // This test keeps the ++i below inside args when -o comes last.
      if (i + 1 == args.size()) {
        return UsageError(io, command->name, std::string(command->name) + ": -o needs a file");
      }
      parsed.output = args[++i];
    } else if (!optionsEnded && a == "--svg" && command->takesSvg) {
      if (i + 1 == args.size()) {
        return UsageError(io, command->name, std::string(command->name) + ": --svg needs a file");
      }
      parsed.svg = args[++i];
    } else if (!optionsEnded && a == "--ops" && command->takesOps) {
      parsed.ops = true;
    } else if (!optionsEnded && a == "--rc" && command->takesRc) {
      parsed.rc = true;
    } else if (!optionsEnded && a == "--group" && command->takesRc) {
      // The title is the next argument, whatever it holds.
      if (i + 1 == args.size()) {
        return UsageError(io, command->name,
                          std::string(command->name) + ": --group needs a TITLE");
      }
      parsed.group = args[++i];
      // An empty TITLE is accepted here, so this flag, not the string, tells that --group was
      // given.
      parsed.hasGroup = true;
    } else if (!optionsEnded && a == "--bytes" && command->takesBytes) {
      parsed.bytes = true;
    } else if (!optionsEnded && a == "--update" && command->takesUpdate) {
      parsed.update = true;
    } else if (!optionsEnded && a == "-0" && command->takesNul) {
      parsed.nul = true;
    } else if (!optionsEnded && a.size() > 2 && a.starts_with("--")) {
      // An option the row does not accept also ends here: get F A K --json is an unknown option.
      return UsageError(io, command->name, std::string(command->name) + ": unknown option " + a);
    } else {
      parsed.positional.push_back(a);
    }
  }
  const size_t n = parsed.positional.size();
  // For set F A K --hex 00 the option is not counted, so n is 4 and meets set's limits of 4 and 4.
  if (n < command->leastPositional || n > command->mostPositional) {
    return UsageError(io, command->name,
                      std::string(command->name) + ": wrong number of arguments");
  }
  return command->run(parsed, io);
}
