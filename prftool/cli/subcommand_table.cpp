#include "prftool/cli/subcommand_table.h"

#include "prftool/cli/help_text.h"

namespace {

using O = ToolOption;

constexpr ToolOptionSpec kOptions[] = {
    {O::kJson, "--json", ""},     {O::kHex, "--hex", ""},
    {O::kAtomic, "--atomic", ""}, {O::kOutput, "-o", "a file"},
    {O::kSvg, "--svg", "a file"}, {O::kOps, "--ops", ""},
    {O::kRc, "--rc", ""},         {O::kGroup, "--group", "a TITLE"},
    {O::kBytes, "--bytes", ""},   {O::kUpdate, "--update", ""},
    {O::kNul, "-0", ""},
};
static_assert(std::size(kOptions) == static_cast<size_t>(O::kCount));
static_assert([] {
  for (size_t i = 0; i < std::size(kOptions); ++i) {
    if (static_cast<size_t>(kOptions[i].option) != i) return false;
  }
  return true;
}());

const Subcommand kSubcommands[] = {
    {"dump", 1, 3, Options({O::kJson}),
     "  dump FILE [APP [KEY]] [--json] every application and key, in chain order\n", kDumpHelp,
     RunDump},
    {"check", 1, 1, Options({O::kJson}),
     "  check FILE [--json]            verify the file's structure\n", kCheckHelp, RunCheck},
    {"get", 3, 3, Options({O::kHex}), "  get FILE APP KEY [--hex]       print one value\n",
     kGetHelp, RunGet},
    {"set", 4, 4, Options({O::kHex}),
     "  set FILE APP KEY TEXT          store TEXT with its NUL\n"
     "  set FILE APP KEY --hex HEX     store raw bytes\n",
     kSetHelp, RunSet},
    {"delete", 2, 3, Options({}),
     "  delete FILE APP [KEY]          delete a key, or an application with its keys\n",
     kDeleteHelp, RunDelete},
    {"apply", 1, 2, Options({O::kAtomic}),
     "  apply [--atomic] FILE [OPS]    run a batch of edits from OPS or standard input\n",
     kApplyHelp, RunApply},
    {"repair", 1, 1, Options({O::kOutput}),
     "  repair DAMAGED -o OUT          salvage what can be read into the new profile OUT\n",
     kRepairHelp, RunRepair},
    {"compact", 1, 1, Options({}),
     "  compact FILE                   rewrite FILE without free space\n", kCompactHelp,
     RunCompact},
    {"programs", 1, 1, Options({O::kJson}),
     "  programs FILE [--json]         the program list as groups and programs\n", kProgramsHelp,
     RunPrograms},
    {"map", 1, 1, Options({O::kJson, O::kSvg}),
     "  map FILE [--json|--svg OUT]    where every byte of FILE belongs\n", kMapHelp, RunMap},
    {"export", 1, 1, Options({O::kOps, O::kRc, O::kGroup}),
     "  export FILE --ops|--rc [--group TITLE]  an apply batch that rebuilds FILE's\n"
     "                                 contents, or an RC script of its key entries\n",
     kExportHelp, RunExport},
    {"diff", 2, 2, Options({O::kJson, O::kOps, O::kBytes}),
     "  diff A B [--json|--ops] [--bytes]  compare the contents of two profiles\n", kDiffHelp,
     RunDiff},
    {"list", 1, 2, Options({O::kNul}),
     "  list FILE [APP] [-0]           application names, or the key names of APP\n", kListHelp,
     RunList},
    {"lint", 1, 1, Options({O::kUpdate}),
     "  lint SCRIPT [--update]         PROFGEN's errors and warnings for a script\n", kLintHelp,
     RunLint},
    {"load", 1, 2, Options({}),
     "  load FILE [JSON]               write the contents of a dump --json document\n", kLoadHelp,
     RunLoad},
    {"help", 0, 1, Options({}),
     "  help [SUBCOMMAND]              this text, or the text of one subcommand\n", kHelpHelp,
     RunHelp, true},
};

}  // namespace

std::span<const Subcommand> Subcommands() {
  return kSubcommands;
}

const Subcommand* FindSubcommand(std::string_view name) {
  for (const Subcommand& c : kSubcommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

std::span<const ToolOptionSpec> ToolOptions() {
  return kOptions;
}

const ToolOptionSpec* FindToolOption(std::string_view spelling) {
  for (const ToolOptionSpec& o : kOptions) {
    if (o.spelling == spelling) return &o;
  }
  return nullptr;
}

std::string OverviewHelp() {
  std::string text = kOverviewHead;
  for (const Subcommand& c : kSubcommands) text += c.summary;
  return text + kOverviewTail;
}

std::string SubcommandHelp(std::string_view name) {
  const Subcommand* c = FindSubcommand(name);
  return c != nullptr ? c->help : std::string();
}
