// prftool apply [--atomic] FILE [OPS]: a batch of edits (edit_batch.h) from OPS or standard
// input, run through the engine (edit_run.h), each as its own unit or all as one.
#include "prftool/commands/commands.h"
#include "prftool/commands/edit_run.h"
#include "prftool/edit_batch.h"
#include "prftool/read_contents.h"

int RunApply(const CommandArgs& args, const ToolIo& io) {
  std::string text, source;
  if (!ReadTextInputOrReport(args, io, ReadStreamBytes, &text, &source)) return kExitTrouble;
  std::vector<EditOp> ops;
  std::string error;
  if (!ParseBatch(text, &ops, &error)) {
    ReportError(io, source, error + "; nothing applied");
    return kExitTrouble;
  }
  if (args.atomic) return RunAtomic(args.positional[0], ops, io);
  return RunOps(args.positional[0], OpenMode::kCreateMissing, ops, io, true);
}
