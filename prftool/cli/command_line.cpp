/*
 * Turns the tool's words into one CommandArgs, picks a subcommand from the table and returns the
 * exit status of the call it ends in. RunPrftool first settles the forms that need no subcommand,
 * then reads options and positional words in one pass. Counts and combinations are checked after
 * that pass, so the order of the options does not matter. Control then goes to RunFleet, to
 * RunOneWithCopy or straight to the subcommand's run.
 */
#include "prftool/cli/command_line.h"

#include <cstdlib>
#include <ostream>

#include "host/host_program_info.h"
#include "prftool/cli/subcommand_table.h"
#include "prftool/commands/commands.h"
#include "prftool/text_encoding.h"

namespace profkit {

namespace {

// Returns the status so that a caller can report and leave in one statement. With "set" the hint
// reads "(see: prftool help set)"; an empty subcommand gives "(see: prftool help)".
int UsageError(const ToolIo& io, std::string_view subcommand, const std::string& reason) {
  ReportError(io, "",
              reason + " (see: prftool help" +
                  (subcommand.empty() ? "" : " " + std::string(subcommand)) + ")");
  return kExitTrouble;
}

// Sets what option o (with its value, for one that takes one) says in parsed.
void Take(ToolOption o, const std::string& value, CommandArgs* parsed) {
  // Without a default case, a compiler that checks enum switches can point out an option missing
  // here. A repeated option overwrites its earlier value, but kTree and kApp collect theirs in
  // order.
  switch (o) {
    case ToolOption::kJson:
      parsed->json = true;
      break;
    case ToolOption::kHex:
      parsed->hex = true;
      break;
    case ToolOption::kAtomic:
      parsed->atomic = true;
      break;
    case ToolOption::kOutput:
      parsed->output = value;
      break;
    case ToolOption::kSvg:
      parsed->svg = value;
      break;
    case ToolOption::kOps:
      parsed->ops = true;
      break;
    case ToolOption::kRc:
      parsed->rc = true;
      break;
    case ToolOption::kGroup:
      parsed->group = value;
      // Keeps an empty title apart from no title; hasName and hasEncoding do the same for their
      // options.
      parsed->hasGroup = true;
      break;
    case ToolOption::kBytes:
      parsed->bytes = true;
      break;
    case ToolOption::kUpdate:
      parsed->update = true;
      break;
    case ToolOption::kNul:
      parsed->nul = true;
      break;
    case ToolOption::kTree:
      parsed->trees.push_back(value);
      break;
    case ToolOption::kName:
      parsed->name = value;
      parsed->hasName = true;
      break;
    case ToolOption::kJobs:
      break;  // read where it is parsed: its value must be a number
    case ToolOption::kDryRun:
      parsed->dryRun = true;
      break;
    case ToolOption::kBackup:
      parsed->backup = true;
      // The parser refuses "--backup=" without a suffix, so an empty value here means the plain
      // option.
      parsed->backupSuffix = value.empty() ? ".bak" : value;
      break;
    case ToolOption::kNoCreate:
      parsed->noCreate = true;
      break;
    case ToolOption::kApp:
      parsed->apps.push_back(value);
      break;
    case ToolOption::kNoDelete:
      parsed->noDelete = true;
      break;
    case ToolOption::kInPlace:
      parsed->inPlace = true;
      break;
    case ToolOption::kEncoding:
      parsed->encoding = value;
      parsed->hasEncoding = true;
      break;
    case ToolOption::kEscaped:
      parsed->escaped = true;
      break;
    case ToolOption::kSalvage:
      parsed->salvage = true;
      break;
    case ToolOption::kCount:
      break;
  }
}

}  // namespace

int RunHelp(const CommandArgs& args, const ToolIo& io) {
  const std::vector<std::string>& words = args.positional;
  if (words.size() > 1) return UsageError(io, "help", "help takes at most one subcommand");
  if (words.empty()) {
    *io.out << OverviewHelp();
    return kExitOk;
  }
  if (words[0] == "--help" || words[0] == "-h") {
    *io.out << SubcommandHelp("help");
    return kExitOk;
  }
  const std::string text = SubcommandHelp(words[0]);
  // An empty text marks an unknown name, so the hint leads to the overview instead of to help that
  // does not exist.
  if (text.empty()) return UsageError(io, "", "no such subcommand: " + words[0]);
  *io.out << text;
  return kExitOk;
}

int RunPrftool(const std::vector<std::string>& args, const ToolIo& io) {
  if (args.empty()) {
    *io.err << OverviewHelp();
    return kExitTrouble;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    *io.out << OverviewHelp();
    return kExitOk;
  }
  // With a further word, as in "prftool --version x", the test fails and "--version" is looked up
  // as a subcommand.
  if (args.size() == 1 && args[0] == "--version") {
    *io.out << VersionText({"prftool", "", "writes the classic profile format"});
    return kExitOk;
  }
  const Subcommand* command = FindSubcommand(args[0]);
  if (command == nullptr) return UsageError(io, "", "no such subcommand: " + args[0]);
  const std::string name(command->name);

  CommandArgs parsed;
  // Such a subcommand gets its words unread, "--" and "--help" included, and must deal with them
  // itself as RunHelp does.
  if (command->ownWords) {
    parsed.positional.assign(args.begin() + 1, args.end());
    return command->run(parsed, io);
  }
  // Options are recognised anywhere before "--"; everything else, including "-" and
  // arguments starting with a single dash, is positional. Such an argument is a name or a
  // value as often as a mistyped option ("set FILE APP -k TEXT" names the key "-k"); it is
  // taken for an unknown option only when there are more positional arguments than the
  // subcommand takes.
  bool optionsEnded = false;
  const std::string* singleDash = nullptr;  // the first positional starting with one dash
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && (a == "--help" || a == "-h")) {
      *io.out << command->help;
      return kExitOk;
    }
    // --backup=SUFFIX carries its value in the word.
    const bool backupWithSuffix = !optionsEnded && a.starts_with("--backup=");
    // After "--" nothing is looked up, so a second "--" or a word such as "--json" becomes
    // positional.
    const ToolOptionSpec* option =
        optionsEnded ? nullptr : FindToolOption(backupWithSuffix ? "--backup" : a);
    if (option != nullptr && command->options.Has(option->option)) {
      std::string value;
      if (backupWithSuffix) {
        // 9 is the length of "--backup=": "--backup=.old" leaves ".old".
        value = a.substr(9);
        if (value.empty()) return UsageError(io, name, name + ": --backup= needs a SUFFIX");
      } else if (!option->value.empty()) {
        // The value is the next argument, whatever it holds.
        if (i + 1 == args.size()) {
          return UsageError(
              io, name,
              name + ": " + std::string(option->spelling) + " needs " + std::string(option->value));
        }
        // Stepping i here keeps the loop from reading the value again, so even "--" or "--help"
        // can be one.
        value = args[++i];
      }
      if (option->option == ToolOption::kJobs) {
        char* end = nullptr;
        const unsigned long jobs = std::strtoul(value.c_str(), &end, 10);
        // strtoul wraps a negative number into the unsigned range, hence the test for '-'. An
        // overflow gives ULONG_MAX and fails the upper bound; "8x" leaves end at the 'x'.
        if (value.empty() || *end != '\0' || value[0] == '-' || jobs == 0 || jobs > 1024) {
          return UsageError(io, name, name + ": --jobs needs a number from 1 to 1024");
        }
        parsed.jobs = static_cast<unsigned>(jobs);
      }
      Take(option->option, value, &parsed);
    } else if (!optionsEnded && a.size() > 2 && a.starts_with("--")) {
      return UsageError(io, name, name + ": unknown option " + a);
    } else {
      if (!optionsEnded && singleDash == nullptr && a.size() > 1 && a[0] == '-') singleDash = &a;
      parsed.positional.push_back(a);
    }
  }
  const size_t n = parsed.positional.size();
  if (parsed.hasEncoding) {
    std::string reason;
    if (!ParseEncoding(parsed.encoding, &parsed.codePage, &reason)) {
      return UsageError(io, name, name + ": " + reason);
    }
  }
  if (parsed.hasName && parsed.trees.empty()) {
    return UsageError(io, name, name + ": --name needs -r DIR");
  }
  if (command->fleet != Subcommand::Fleet::kNone) {
    const FleetCommand fleet{name, command->fleetKind, command->run};
    const size_t tail = command->fleetTail;
    const bool trees = !parsed.trees.empty();
    // --json on a subcommand without a JSON form of its own asks for the report.
    const bool report = parsed.json && (command->fleetKind == FleetKind::kWrite || name == "get" ||
                                        name == "export");
    // With a tail of 3, "A APP KEY TEXT" has n = 4 and runs as a single file, while "A B APP KEY
    // TEXT" has n = 5 and becomes a fleet of A and B.
    if (command->fleet == Subcommand::Fleet::kNamed && (trees || report || n > tail + 1)) {
      // Must come before the vectors below: with n < tail, end() - tail would lie before begin().
      // With trees, n == tail is fine and leaves files empty.
      if (n < tail || (!trees && n == tail)) {
        return UsageError(io, name, name + ": wrong number of arguments");
      }
      const std::vector<std::string> files(parsed.positional.begin(),
                                           parsed.positional.end() - static_cast<ptrdiff_t>(tail));
      const std::vector<std::string> words(parsed.positional.end() - static_cast<ptrdiff_t>(tail),
                                           parsed.positional.end());
      return RunFleet(fleet, files, words, parsed, io);
    }
    if (command->fleet == Subcommand::Fleet::kTrees && (trees || report)) {
      if (!trees) return UsageError(io, name, name + ": --json needs -r DIR");
      // The + 1 counts the FILE that the tree stands for, so the table's limits for one file hold
      // here too.
      if (n + 1 < command->leastPositional || n + 1 > command->mostPositional) {
        return UsageError(io, name, name + ": wrong number of arguments");
      }
      return RunFleet(fleet, {}, parsed.positional, parsed, io);
    }
  }
  if (n < command->leastPositional || n > command->mostPositional) {
    if (n > command->mostPositional && singleDash != nullptr) {
      return UsageError(io, name, name + ": unknown option " + *singleDash);
    }
    return UsageError(io, name, name + ": wrong number of arguments");
  }
  // "convert" is left out by name and receives dryRun and backup through its own run, as do
  // subcommands that are not kWrite.
  if ((parsed.dryRun || parsed.backup) && command->fleetKind == FleetKind::kWrite &&
      command->name != "convert") {
    return RunOneWithCopy({name, command->fleetKind, command->run}, parsed, io);
  }
  return command->run(parsed, io);
}

}  // namespace profkit
