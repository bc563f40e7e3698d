/*
 * Holds two constant tables, one of options and one of subcommands, and the lookups and help
 * builders that read them. A word typed by the user is matched by its exact spelling against a
 * table; the row found then says which counts, options, help text and handler go with it. A
 * subcommand's options are a bit set whose bit numbers are the positions of the rows in the option
 * table, which ties the two tables together. Nothing changes after start-up, so pointers and spans
 * into the tables stay good for the whole run.
 */
#include "prftool/cli/subcommand_table.h"

#include <cstdint>

#include "prftool/cli/help_text.h"

namespace profkit {

namespace {

using O = ToolOption;

// Row order must be the enumerators' order, which the assertions below enforce. The last column is
// empty for a plain flag and otherwise completes a message such as "needs a file". --hex is a flag
// even for set: in "set FILE APP KEY --hex HEX" the HEX word is the fourth positional, not the
// option's value. --backup is a flag too, since its suffix is joined on with "=" and never taken
// from the following word.
constexpr ToolOptionSpec kOptions[] = {
    {O::kJson, "--json", ""},
    {O::kHex, "--hex", ""},
    {O::kAtomic, "--atomic", ""},
    {O::kOutput, "-o", "a file"},
    {O::kSvg, "--svg", "a file"},
    {O::kOps, "--ops", ""},
    {O::kRc, "--rc", ""},
    {O::kGroup, "--group", "a TITLE"},
    {O::kBytes, "--bytes", ""},
    {O::kUpdate, "--update", ""},
    {O::kNul, "-0", ""},
    {O::kTree, "-r", "a DIR"},
    {O::kName, "--name", "a GLOB"},
    {O::kJobs, "--jobs", "a number N"},
    {O::kDryRun, "--dry-run", ""},
    {O::kBackup, "--backup", ""},
    {O::kNoCreate, "--no-create", ""},
    {O::kApp, "--app", "a NAME"},
    {O::kNoDelete, "--no-delete", ""},
    {O::kInPlace, "--in-place", ""},
    {O::kEncoding, "--encoding", "a code page"},
    {O::kEscaped, "--escaped", ""},
    {O::kSalvage, "--salvage", ""},
};
// The array takes its length from its rows, so an enumerator added without a row, or a row without
// an enumerator, stops the build here.
static_assert(std::size(kOptions) == static_cast<size_t>(O::kCount));
// The length alone would not notice two swapped rows. This check makes row i describe bit i, so
// that a walk over ToolOptions() can use the index as the bit number: --json is row 0 and bit 0,
// --salvage row 22 and bit 22.
static_assert([] {
  for (size_t i = 0; i < std::size(kOptions); ++i) {
    if (static_cast<size_t>(kOptions[i].option) != i) return false;
  }
  return true;
}());

// The numbers after the name are the fewest and most positionals of the one-file form: get's 3, 3
// are FILE APP KEY, and SIZE_MAX means no upper limit. convert starts at 0 because its -r form
// names no file. The number after the Fleet value is how many words follow the files: 2 for get
// (APP KEY), 3 for set (APP KEY TEXT), 1 for diff (REF). Fields are filled by position, so load
// spells out its defaults to reach the last one, and a row that ends at its handler keeps them
// all. Row order is the order of the printed overview.
const Subcommand kSubcommands[] = {
    {"dump", 1, 3,
     Options({O::kJson, O::kTree, O::kName, O::kJobs, O::kEncoding, O::kEscaped, O::kSalvage}),
     "  dump FILE [APP [KEY]] [--json] [--encoding CP] [--escaped]\n"
     "                                 every application and key, in chain order\n"
     "  dump FILE --salvage [--json]   what repair would recover, writing nothing\n"
     "  dump -r DIR [--name GLOB] [--jobs N] [APP [KEY]] [--json]  the same for a tree\n",
     kDumpHelp, RunDump, false, Subcommand::Fleet::kTrees, 0, FleetKind::kRead},
    {"info", 1, SIZE_MAX, Options({O::kJson}),
     "  info FILE... [--json]          what each file is: format, size, sound, stamp,\n"
     "                                 contents, and what waits beside it\n",
     kInfoHelp, RunInfo},
    {"check", 1, 1, Options({O::kJson, O::kTree, O::kName, O::kJobs}),
     "  check FILE [--json]            verify the file's structure\n"
     "  check FILE...|-r DIR [--name GLOB] [--jobs N] [--json]  the same for many files\n",
     kCheckHelp, RunCheck, false, Subcommand::Fleet::kNamed, 0, FleetKind::kCheck},
    {"get", 3, 3,
     Options({O::kHex, O::kJson, O::kTree, O::kName, O::kJobs, O::kEncoding, O::kEscaped}),
     "  get FILE APP KEY [--hex] [--encoding CP] [--escaped]  print one value\n"
     "  get FILE...|-r DIR [--name GLOB] [--jobs N] [--json] APP KEY  from many files\n",
     kGetHelp, RunGet, false, Subcommand::Fleet::kNamed, 2, FleetKind::kRead},
    {"set", 4, 4,
     Options({O::kHex, O::kJson, O::kTree, O::kName, O::kJobs, O::kDryRun, O::kBackup, O::kNoCreate,
              O::kEncoding, O::kEscaped}),
     "  set FILE APP KEY TEXT [--encoding CP] [--escaped]  store TEXT with its NUL\n"
     "  set FILE APP KEY --hex HEX     store raw bytes\n"
     "  set FILE...|-r DIR [--name GLOB] [--jobs N] [--json] APP KEY TEXT  in many files\n"
     "  set FILE APP KEY TEXT [--dry-run] [--backup] [--no-create]  a dry run, a backup\n",
     kSetHelp, RunSet, false, Subcommand::Fleet::kNamed, 3, FleetKind::kWrite},
    {"delete", 2, 3,
     Options({O::kJson, O::kTree, O::kName, O::kJobs, O::kDryRun, O::kBackup, O::kEncoding,
              O::kEscaped}),
     "  delete FILE APP [KEY] [--encoding CP] [--escaped]  delete a key, or an application\n"
     "                                 with its keys\n"
     "  delete -r DIR [--name GLOB] [--jobs N] [--json] APP [KEY]  in many files\n"
     "  delete FILE APP [KEY] [--dry-run] [--backup]  a dry run, a backup\n",
     kDeleteHelp, RunDelete, false, Subcommand::Fleet::kTrees, 0, FleetKind::kWrite},
    {"apply", 1, 2,
     Options({O::kAtomic, O::kJson, O::kTree, O::kName, O::kJobs, O::kDryRun, O::kBackup,
              O::kNoCreate, O::kEncoding}),
     "  apply [--atomic] [--encoding CP] FILE [OPS]  run a batch of edits from OPS or\n"
     "                                 standard input\n"
     "  apply -r DIR [--name GLOB] [--jobs N] [--json] [OPS]  one batch on many files\n"
     "  apply FILE [OPS] [--dry-run] [--backup] [--no-create]  a dry run, a backup\n",
     kApplyHelp, RunApply, false, Subcommand::Fleet::kTrees, 0, FleetKind::kWrite},
    {"repair", 1, 1, Options({O::kOutput, O::kDryRun}),
     "  repair DAMAGED -o OUT [--dry-run]  salvage what can be read into the new profile OUT\n",
     kRepairHelp, RunRepair},
    {"compact", 1, 1, Options({O::kJson, O::kTree, O::kName, O::kJobs, O::kDryRun, O::kBackup}),
     "  compact FILE                   rewrite FILE without free space\n"
     "  compact FILE...|-r DIR [--name GLOB] [--jobs N] [--json]  many files\n"
     "  compact FILE [--dry-run] [--backup]  a dry run, a backup\n",
     kCompactHelp, RunCompact, false, Subcommand::Fleet::kNamed, 0, FleetKind::kWrite},
    {"programs", 1, 1, Options({O::kJson}),
     "  programs FILE [--json]         the program list as groups and programs\n", kProgramsHelp,
     RunPrograms},
    {"map", 1, 1, Options({O::kJson, O::kSvg}),
     "  map FILE [--json|--svg OUT]    where every byte of FILE belongs\n", kMapHelp, RunMap},
    {"export", 1, 1,
     Options({O::kOps, O::kRc, O::kGroup, O::kJson, O::kTree, O::kName, O::kJobs, O::kEncoding}),
     "  export FILE --ops [--encoding CP] | --rc [--group TITLE]  an apply batch that\n"
     "                                 rebuilds FILE's contents, or an RC script of its\n"
     "                                 key entries\n"
     "  export FILE...|-r DIR [--name GLOB] [--jobs N] [--json]  many files\n",
     kExportHelp, RunExport, false, Subcommand::Fleet::kNamed, 0, FleetKind::kRead},
    {"diff", 2, 2,
     Options({O::kJson, O::kOps, O::kBytes, O::kTree, O::kName, O::kJobs, O::kApp, O::kNoDelete,
              O::kEncoding}),
     "  diff A B [--json|--ops] [--bytes] [--encoding CP]  compare the contents of two\n"
     "                                 profiles\n"
     "  diff FILE...|-r DIR [--name GLOB] [--jobs N] REF  each file against REF\n"
     "  diff A B [--app NAME]... [--no-delete]  only those applications, no deletes\n",
     kDiffHelp, RunDiff, false, Subcommand::Fleet::kNamed, 1, FleetKind::kDiff},
    {"list", 1, 2, Options({O::kNul, O::kEncoding, O::kEscaped}),
     "  list FILE [APP] [-0] [--encoding CP] [--escaped]  application names, or the key\n"
     "                                 names of APP\n",
     kListHelp, RunList},
    {"lint", 1, 1, Options({O::kUpdate}),
     "  lint SCRIPT [--update]         PROFGEN's errors and warnings for a script\n", kLintHelp,
     RunLint},
    {"load", 1, 2, Options({O::kDryRun, O::kBackup, O::kNoCreate, O::kEncoding}),
     "  load FILE [JSON] [--encoding CP]  write the contents of a dump --json document\n"
     "  load FILE [JSON] [--dry-run] [--backup] [--no-create]  a dry run, a backup\n",
     kLoadHelp, RunLoad, false, Subcommand::Fleet::kNone, 0, FleetKind::kWrite},
    {"merge", 3, 3, Options({O::kOutput, O::kInPlace, O::kDryRun}),
     "  merge BASE OURS THEIRS -o OUT|--in-place [--dry-run]  THEIRS's changes from BASE\n"
     "                                 taken into OURS, conflicts listed\n",
     kMergeHelp, RunMerge},
    {"convert", 0, SIZE_MAX,
     Options({O::kJson, O::kTree, O::kName, O::kJobs, O::kDryRun, O::kBackup}),
     "  convert FILE...|-r DIR [--name GLOB] [--jobs N] [--dry-run] [--backup] [--json]\n"
     "                                 newer-format profiles to the classic format\n",
     kConvertHelp, RunConvert},
    {"lift", 3, SIZE_MAX, Options({O::kJson, O::kJobs, O::kDryRun}),
     "  lift PREVIOUS NEW CLIENTDIR... [--jobs N] [--dry-run] [--json]\n"
     "                                 move clients' two copies to a new boot drive\n",
     kLiftHelp, RunLift},
    {"help", 0, 1, Options({}),
     "  help [SUBCOMMAND]              this text, or the text of one subcommand\n", kHelpHelp,
     RunHelp, true},
};

}  // namespace

// The span covers the array itself, not a copy, so its rows can be kept by pointer.
std::span<const Subcommand> Subcommands() {
  return kSubcommands;
}

// Compares whole names, case included, in a walk from the first row: "dump" gives the first row,
// while "dum", "Dump" and an empty name give nullptr. A caller must test for that before using the
// row.
const Subcommand* FindSubcommand(std::string_view name) {
  for (const Subcommand& c : kSubcommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

std::span<const ToolOptionSpec> ToolOptions() {
  return kOptions;
}

// The whole word has to match, so "--backup" is found but "--backup=.old" is not: a caller has to
// cut the word at the "=" first. --help and -h have no row here and give nullptr as well. The row
// found tells whether the option exists at all; whether a given subcommand takes it is a question
// for that row's option set.
const ToolOptionSpec* FindToolOption(std::string_view spelling) {
  for (const ToolOptionSpec& o : kOptions) {
    if (o.spelling == spelling) return &o;
  }
  return nullptr;
}

std::string OverviewHelp() {
  std::string text = kOverviewHead;
  // Summaries are joined with nothing between them, so each must end in its own line end, or the
  // next subcommand would start on the same line.
  for (const Subcommand& c : kSubcommands) text += c.summary;
  return text + kOverviewTail;
}

// An unknown name gives an empty string rather than an error, so the caller has to tell that case
// apart and report it. The text is copied into the result, which the caller owns.
std::string SubcommandHelp(std::string_view name) {
  const Subcommand* c = FindSubcommand(name);
  return c != nullptr ? c->help : std::string();
}

}  // namespace profkit
