// The subcommands that print a profile's contents for other programs: export --ops (an
// apply batch that rebuilds it), export --rc (an RC script of its key entries) and list (its names,
// one a line, for completion and scripts). Both read the file as dump does (read_contents.h) and
// never write it.
#include <ostream>
#include <unordered_set>

#include "prftool/export_ops.h"
#include "prftool/file_bytes.h"
#include "prftool/rc_export.h"
#include "prftool/rc_group.h"
#include "prftool/read_contents.h"
#include "prftool/text_escape.h"
#include "prftool/tool_commands.h"

int RunExport(const CommandArgs& args, const ToolIo& io) {
  if (args.ops == args.rc) {
    ReportError(io, "", "export: give one of --ops and --rc (see: prftool help export)");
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
    *io.out << FormatBatch(exported.ops);
    leftOut = std::move(exported.leftOut);
  }
  for (const std::string& line : leftOut) ReportError(io, InputName(path), line + "; left out");
  return leftOut.empty() ? kExitOk : kExitFailed;
}

int RunList(const CommandArgs& args, const ToolIo& io) {
  const std::string& path = args.positional[0];
  ProfileContents contents;
  if (!ReadContentsOrReport(path, io, &contents)) return kExitTrouble;
  // Each name once, as the engine finds it; the escapes keep every name on one line. With
  // -0 each name goes as stored, ended by a NUL: one that holds a NUL itself (which the
  // engine can never address) cannot be told apart and is left out.
  std::unordered_set<std::string> seen;
  std::string out;
  bool leftOut = false;
  const auto add = [&](const std::string& name) {
    if (!seen.insert(name).second) return;
    if (!args.nul) {
      out += CEscape(name) + "\n";
    } else if (name.find('\0') == std::string::npos) {
      out += name;
      out.push_back('\0');
    } else {
      ReportError(io, InputName(path), "name " + CQuoted(name) + " holds a NUL; left out");
      leftOut = true;
    }
  };
  const auto done = [&] {
    *io.out << out;
    return leftOut ? kExitFailed : kExitOk;
  };
  if (args.positional.size() == 1) {
    for (const ProfileApp& app : contents) add(app.name);
    return done();
  }
  const std::string& appName = args.positional[1];
  for (const ProfileApp& app : contents) {
    if (app.name != appName) continue;
    for (const ProfileKey& key : app.keys) add(key.name);
    return done();
  }
  ReportError(io, InputName(path), "no application " + CQuoted(appName));
  return kExitFailed;
}
