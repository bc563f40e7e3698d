// prftool list FILE [APP] [-0]: the names of FILE's applications, or of the keys of APP,
// one a line (or each ended by a NUL), for completion and scripts. Reads the file as dump
// does (read_contents.h) and never writes it.
#include <ostream>
#include <unordered_set>

#include "access/text_escape.h"
#include "prftool/commands/commands.h"
#include "prftool/read_contents.h"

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
