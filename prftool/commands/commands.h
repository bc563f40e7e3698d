// INTERNAL to prftool: the subcommands the command line (prftool/cli/) runs, one file each
// in this folder. Each takes its already split arguments (the count and the options are
// checked by the caller), writes results to io.out and errors to io.err, and returns the
// exit status of tool_io.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "prftool/commands/tool_io.h"

namespace profkit {

struct CommandArgs {
  std::vector<std::string> positional;  // after the subcommand, options removed
  bool json = false;
  bool hex = false;
  bool atomic = false;    // apply: the whole batch as one unit
  std::string output;     // repair: -o OUT
  std::string svg;        // map: --svg OUT
  bool ops = false;       // export, diff: print an apply batch
  bool bytes = false;     // diff: compare the bytes too
  bool rc = false;        // export: print an RC script
  bool hasGroup = false;  // export --rc: with one program group's definitions
  std::string group;      // its title
  bool nul = false;       // list -0: each name followed by a NUL, not escaped
  bool update = false;    // lint: the script is an update script
  // The fleet forms (fleet.h): the trees named by -r, the --name GLOB below them, --jobs.
  std::vector<std::string> trees;
  bool hasName = false;
  std::string name;
  unsigned jobs = 0;              // 0: the number of processors
  bool dryRun = false;            // --dry-run: what would change, nothing written
  bool backup = false;            // --backup[=SUFFIX]: the file as it was, kept under FILE+SUFFIX
  std::string backupSuffix;       // ".bak" unless given
  bool noCreate = false;          // --no-create: a missing FILE is an error, never created
  std::vector<std::string> apps;  // diff --app: only these applications
  bool noDelete = false;          // diff --no-delete: no removed application or key
  bool inPlace = false;           // merge --in-place: OURS is edited
  // --encoding CP: names and values shown as UTF-8 of the code page, typed ones stored in
  // it (text_encoding.h); 0 without it, bytes as stored.
  uint16_t codePage = 0;
  bool hasEncoding = false;
  std::string encoding;  // the word after --encoding, which the command line turns into codePage
  bool escaped = false;  // --escaped: APP and KEY may hold the escapes list and dump print
  bool salvage = false;  // dump --salvage: what repair would recover
};

int RunDump(const CommandArgs& args, const ToolIo& io);
int RunGet(const CommandArgs& args, const ToolIo& io);
int RunCheck(const CommandArgs& args, const ToolIo& io);
int RunSet(const CommandArgs& args, const ToolIo& io);
int RunDelete(const CommandArgs& args, const ToolIo& io);
int RunApply(const CommandArgs& args, const ToolIo& io);
int RunRepair(const CommandArgs& args, const ToolIo& io);
int RunCompact(const CommandArgs& args, const ToolIo& io);
int RunPrograms(const CommandArgs& args, const ToolIo& io);
int RunMap(const CommandArgs& args, const ToolIo& io);
int RunExport(const CommandArgs& args, const ToolIo& io);
int RunList(const CommandArgs& args, const ToolIo& io);
int RunDiff(const CommandArgs& args, const ToolIo& io);
int RunLoad(const CommandArgs& args, const ToolIo& io);
int RunLint(const CommandArgs& args, const ToolIo& io);
int RunConvert(const CommandArgs& args, const ToolIo& io);
int RunLift(const CommandArgs& args, const ToolIo& io);
int RunMerge(const CommandArgs& args, const ToolIo& io);
int RunInfo(const CommandArgs& args, const ToolIo& io);

// "prftool: WHAT: REASON" on io.err (WHAT omitted when empty).
void ReportError(const ToolIo& io, std::string_view what, std::string_view reason);

}  // namespace profkit
