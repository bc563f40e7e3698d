// prftool set FILE APP KEY TEXT | --hex HEX: one value stored through the engine
// (edit_run.h), FILE created when missing. APP, KEY and TEXT are typed as typed_args.h says.
#include "access/text_escape.h"
#include "prftool/commands/commands.h"
#include "prftool/commands/edit_run.h"
#include "prftool/commands/fleet.h"
#include "prftool/commands/typed_args.h"

namespace profkit {

int RunSet(const CommandArgs& args, const ToolIo& io) {
  EditOp op;
  op.kind = args.hex ? EditKind::kSetData : EditKind::kSetText;
  if (!TypedBytes(args, io, "set", "APP", args.positional[1], TypedKind::kName, &op.app) ||
      !TypedBytes(args, io, "set", "KEY", args.positional[2], TypedKind::kName, &op.key)) {
    return kExitTrouble;
  }
  if (args.hex) {
    std::string reason;
    if (!HexDecode(args.positional[3], &op.value, &reason)) {
      ReportError(io, "set", "--hex: " + reason);
      return kExitTrouble;
    }
  } else if (!TypedBytes(args, io, "set", "TEXT", args.positional[3], TypedKind::kText,
                         &op.value)) {
    return kExitTrouble;
  }
  if (const std::string reason = CheckEditOp(op); !reason.empty()) {
    ReportError(io, "set", reason);
    return kExitTrouble;
  }
  if (RefuseMissing(args, args.positional[0], io)) return kExitTrouble;
  return RunOps(args.positional[0], OpenMode::kCreateMissing, {op}, io, false);
}

}  // namespace profkit
