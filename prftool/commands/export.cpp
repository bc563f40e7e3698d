// prftool export FILE --ops | --rc [--group TITLE]: a profile's contents printed for other
// programs, as an apply batch that rebuilds them (export_ops.h) or as an RC script of its
// key entries (rc_export.h, rc_group.h). Reads the file as dump does (read_contents.h) and
// never writes it.
#include <ostream>

#include "access/export_ops.h"
#include "access/file_bytes.h"
#include "access/text_escape.h"
#include "prftool/commands/commands.h"
#include "prftool/rc_export.h"
#include "prftool/rc_group.h"
#include "prftool/read_contents.h"
#include "prftool/text_encoding.h"

namespace profkit {

int RunExport(const CommandArgs& args, const ToolIo& io) {
  if (args.ops == args.rc) {
    ReportError(io, "", "export: give one of --ops and --rc (see: prftool help export)");
    return kExitTrouble;
  }
  if (args.hasEncoding && args.rc) {
    // An RC script is for profgen, which reads the profile's own bytes.
    ReportError(io, "", "export: --encoding goes with --ops (see: prftool help export)");
    return kExitTrouble;
  }
  if (args.hasGroup && !args.rc) {
    ReportError(io, "", "export: --group goes with --rc (see: prftool help export)");
    return kExitTrouble;
  }
  const std::string& path = args.positional[0];
  ProfileContents contents;
  if (!ReadContentsOrReport(path, io, &contents)) return kExitTrouble;
  std::vector<std::string> leftOut;
  if (args.rc) {
    RcGroup group;
    if (args.hasGroup) {
      group = ExportRcGroup(contents, args.group);
      if (!group.found) {
        ReportError(io, InputName(path), "no program group " + CQuoted(args.group));
        return kExitTrouble;
      }
    }
    RcExport exported = ExportRc(contents, group.records);
    *io.out << exported.script;
    leftOut = std::move(group.leftOut);
    leftOut.insert(leftOut.end(), exported.leftOut.begin(), exported.leftOut.end());
  } else {
    ExportedOps exported = ExportOps(contents);
    *io.out << ShowInCodePage(FormatBatch(exported.ops), args.codePage);
    leftOut = std::move(exported.leftOut);
  }
  for (const std::string& line : leftOut) ReportError(io, InputName(path), line + "; left out");
  return leftOut.empty() ? kExitOk : kExitFailed;
}

}  // namespace profkit
