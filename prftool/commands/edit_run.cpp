#include "prftool/commands/edit_run.h"

#include <ostream>

#include "access/profile_edit.h"

namespace profkit {

// Runs ops on one open of path; returns the exit status. An operation the engine gave up
// after it may have written is followed by a fresh structural check: once the file is
// damaged, or cannot be checked, the operations after it are not run, for the same reason
// a damaged file is never opened for editing.
int RunOps(const std::string& path, OpenMode mode, const std::vector<EditOp>& ops, const ToolIo& io,
           bool batch) {
  EditSession session;
  Status result = OpenEditSession(path, mode, &session);
  if (!result.ok()) {
    ReportError(io, path, result.message);
    return kExitTrouble;
  }
  size_t failed = 0;
  size_t done = 0;
  bool stopped = false;  // ended by a file that is no longer safe to edit
  for (const EditOp& op : ops) {
    result = ApplyEdit(&session, op);
    ++done;
    if (result.ok()) continue;
    ++failed;
    if (batch) {
      *io.err << "line " << op.line << ": " << result.message << '\n';
    } else {
      ReportError(io, path, result.message);
    }
    if (result.kind == StatusKind::kNotFound) continue;
    const Status sound = CheckEditSession(session);
    if (sound.ok()) continue;
    if (batch) {
      const size_t left = ops.size() - done;
      ReportError(io, path,
                  "after line " + std::to_string(op.line) + " " + sound.message +
                      (left == 0 ? ""
                                 : "; " + std::to_string(left) +
                                       (left == 1 ? " operation" : " operations") + " not run"));
    } else {
      ReportError(io, path, "after the failed edit " + sound.message);
    }
    stopped = true;
    break;
  }
  // Not one edit made (an empty batch included): a file this run created goes again.
  const bool noneMade = failed == done && (stopped || done == ops.size());
  result = noneMade ? DiscardEditSession(&session) : CloseEditSession(&session);
  if (!result.ok()) {
    ReportError(io, path, result.message);
    return kExitFailed;
  }
  if (!result.message.empty()) ReportError(io, path, result.message);
  if (batch && failed != 0) {
    const size_t notRun = ops.size() - done;
    ReportError(io, path,
                std::to_string(failed) + " of " + std::to_string(ops.size()) +
                    (ops.size() == 1 ? " operation" : " operations") + " failed" +
                    (notRun == 0 ? "" : ", " + std::to_string(notRun) + " not run"));
  }
  return failed == 0 ? kExitOk : kExitFailed;
}

// The whole batch as one unit: the first failing operation ends it and nothing is
// applied; otherwise all of it reaches the file with one journal and one file sync.
int RunAtomic(const std::string& path, const std::vector<EditOp>& ops, const ToolIo& io) {
  EditSession session;
  Status result = OpenEditSession(path, OpenMode::kCreateMissing, &session);
  if (!result.ok()) {
    ReportError(io, path, result.message);
    return kExitTrouble;
  }
  size_t failedAt = 0;
  const Status end = ApplyAsOneUnit(&session, ops, &failedAt);
  const bool lineFailed = failedAt < ops.size();
  if (lineFailed) {
    *io.err << "line " << ops[failedAt].line << ": " << end.message << '\n';
  } else if (!end.ok()) {
    ReportError(io, path, end.message);
  }
  result = !end.ok() || ops.empty() ? DiscardEditSession(&session) : CloseEditSession(&session);
  if (!result.ok()) {
    ReportError(io, path, result.message);
    return kExitFailed;
  }
  if (!result.message.empty()) ReportError(io, path, result.message);
  if (!end.ok()) {
    ReportError(io, path,
                lineFailed ? "line " + std::to_string(ops[failedAt].line) +
                                 " failed; nothing applied (--atomic)"
                           : "nothing applied (--atomic)");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace profkit
