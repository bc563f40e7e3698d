// prftool list FILE [APP] [-0]: the names of FILE's applications, or of the keys of APP,
// one a line (or each ended by a NUL), for completion and scripts. Reads the file as dump
// does (read_contents.h) and never writes it.
#include <ostream>
#include <unordered_set>

#include "access/text_escape.h"
#include "prftool/commands/commands.h"
#include "prftool/commands/typed_args.h"
#include "prftool/read_contents.h"
#include "prftool/text_encoding.h"

namespace profkit {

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
    // With --encoding, -0 gives each name as UTF-8, which cannot show a byte the page
    // does not map: such a name is left out too.
    std::string text;
    if (!args.nul) {
      out += ShowInCodePage(CEscape(name), args.codePage) + "\n";
    } else if (name.find('\0') != std::string::npos) {
      ReportError(io, InputName(path), "name " + QuotedName(args, name) + " holds a NUL; left out");
      leftOut = true;
    } else if (args.codePage != 0 && !DecodeCodePage(name, args.codePage, &text)) {
      ReportError(io, InputName(path),
                  "name " + QuotedName(args, name) + " holds a byte code page " +
                      std::to_string(args.codePage) + " does not map; left out");
      leftOut = true;
    } else {
      out += args.codePage != 0 ? text : name;
      out.push_back('\0');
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
  std::string appName;
  if (!TypedBytes(args, io, "list", "APP", args.positional[1], TypedKind::kName, &appName)) {
    return kExitTrouble;
  }
  for (const ProfileApp& app : contents) {
    if (app.name != appName) continue;
    for (const ProfileKey& key : app.keys) add(key.name);
    return done();
  }
  ReportError(io, InputName(path), "no application " + QuotedName(args, appName));
  return kExitFailed;
}

}  // namespace profkit
