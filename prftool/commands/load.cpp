// prftool load: the contents of a dump --json document written into a profile through
// the engine, as one atomic unit. The document is read, parsed and checked whole first
// (dump_json_read.h, then the limits of every edit): bad JSON, or content the engine
// cannot store, writes nothing and does not create FILE. Keys of FILE that the document
// does not name stay as they are.
#include <ostream>

#include "access/export_ops.h"
#include "access/file_bytes.h"
#include "access/profile_edit.h"
#include "prftool/commands/commands.h"
#include "prftool/commands/fleet.h"
#include "prftool/read_contents.h"
#include "prftool/views/dump_json_read.h"

namespace profkit {

int RunLoad(const CommandArgs& args, const ToolIo& io) {
  const std::string& path = args.positional[0];
  if (RefuseMissing(args, args.positional[0], io)) return kExitTrouble;
  std::string text, source;
  if (!ReadTextInputOrReport(args, io, ReadFileBytes, &text, &source)) return kExitTrouble;
  ProfileContents contents;
  std::string error;
  if (!ParseDumpJson(text, &contents, &error, args.codePage)) {
    ReportError(io, source, error + "; nothing written");
    return kExitTrouble;
  }
  // The same rules as a batch that rebuilds contents: what it would leave out, the
  // engine cannot store as the document says.
  const ExportedOps exported = ExportOps(contents);
  if (!exported.leftOut.empty()) {
    for (const std::string& line : exported.leftOut) ReportError(io, source, line);
    ReportError(io, source, "cannot be stored as it stands; nothing written");
    return kExitTrouble;
  }

  EditSession session;
  Status result = OpenEditSession(path, OpenMode::kCreateMissing, &session);
  if (!result.ok()) {
    ReportError(io, path, result.message);
    return kExitTrouble;
  }
  size_t failedAt = 0;
  const Status end = ApplyAsOneUnit(&session, exported.ops, &failedAt);
  const bool failed = failedAt < exported.ops.size();
  if (!end.ok()) ReportError(io, path, end.message);
  const Status closed =
      failed || !end.ok() ? DiscardEditSession(&session) : CloseEditSession(&session);
  if (!closed.ok()) ReportError(io, path, closed.message);
  if (failed || !end.ok()) {
    ReportError(io, path, "nothing written");
    return kExitFailed;
  }
  return closed.ok() ? kExitOk : kExitFailed;
}

}  // namespace profkit
