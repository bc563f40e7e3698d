// prftool set FILE APP KEY TEXT | --hex HEX: one value stored through the engine
// (edit_run.h), FILE created when missing.
#include "access/text_escape.h"
#include "prftool/commands/commands.h"
#include "prftool/commands/edit_run.h"
#include "prftool/commands/fleet.h"

int RunSet(const CommandArgs& args, const ToolIo& io) {
  EditOp op;
  op.kind = args.hex ? EditKind::kSetData : EditKind::kSetText;
  op.app = args.positional[1];
  op.key = args.positional[2];
  if (args.hex) {
    std::string reason;
    if (!HexDecode(args.positional[3], &op.value, &reason)) {
      ReportError(io, "set", "--hex: " + reason);
      return kExitTrouble;
    }
  } else {
    op.value = args.positional[3];
  }
  if (const std::string reason = CheckEditOp(op); !reason.empty()) {
    ReportError(io, "set", reason);
    return kExitTrouble;
  }
  if (RefuseMissing(args, args.positional[0], io)) return kExitTrouble;
  return RunOps(args.positional[0], OpenMode::kCreateMissing, {op}, io, false);
}
