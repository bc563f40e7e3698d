// prftool delete FILE APP [KEY]: a key, or an application with its keys, deleted through
// the engine (edit_run.h); FILE must exist.
#include "prftool/commands/commands.h"
#include "prftool/commands/edit_run.h"
#include "prftool/commands/typed_args.h"

namespace profkit {

int RunDelete(const CommandArgs& args, const ToolIo& io) {
  EditOp op;
  if (!TypedBytes(args, io, "delete", "APP", args.positional[1], TypedKind::kName, &op.app)) {
    return kExitTrouble;
  }
  if (args.positional.size() == 3) {
    op.kind = EditKind::kDeleteKey;
    if (!TypedBytes(args, io, "delete", "KEY", args.positional[2], TypedKind::kName, &op.key)) {
      return kExitTrouble;
    }
  } else {
    op.kind = EditKind::kDeleteApp;
  }
  if (const std::string reason = CheckEditOp(op); !reason.empty()) {
    ReportError(io, "delete", reason);
    return kExitTrouble;
  }
  return RunOps(args.positional[0], OpenMode::kExistingOnly, {op}, io, false);
}

}  // namespace profkit
