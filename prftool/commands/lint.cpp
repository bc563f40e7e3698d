// prftool lint SCRIPT [--update]: PROFGEN's diagnostics for a script (script_lint.h), one a
// line on standard output; the status says the worst of them.
#include <ostream>

#include "prftool/commands/commands.h"
#include "prftool/views/script_lint.h"
#include "profgen/arguments.h"

namespace profkit {

int RunLint(const CommandArgs& args, const ToolIo& io) {
  const std::string& script = args.positional[0];
  // PROFGEN would take such a name for its switch, not for a script.
  if (IsVersionSwitch(script.c_str())) {
    ReportError(
        io, "lint",
        "\"" + script + "\" is profgen's switch, not a script name (write ./" + script + ")");
    return kExitTrouble;
  }
  const LintResult result = LintScript(script, args.update);
  if (!result.ran) {
    ReportError(io, script, result.reason);
    return kExitTrouble;
  }
  for (const std::string& line : result.lines) *io.out << line << '\n';
  if (result.failed()) return kExitTrouble;
  return result.warnings != 0 ? kExitFailed : kExitOk;
}

}  // namespace profkit
