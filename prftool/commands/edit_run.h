// INTERNAL to prftool's commands: running edit operations on one profile through the edit
// session (profile_edit.h), for set, delete and apply. Each returns the exit status and
// reports on io.err; what a failure leaves in the file is said at each function.
#pragma once

#include <string>
#include <vector>

#include "access/edit_op.h"
#include "access/profile_edit.h"
#include "prftool/commands/commands.h"

namespace profkit {

// Runs ops on one open of path, each operation its own unit: the ones before a failing
// operation stay applied. batch: the operations came from a batch, whose failures are
// summed up in a last line. An operation the engine gave up after it may have written is
// followed by a fresh structural check: once the file is damaged, or cannot be checked, the
// operations after it are not run.
int RunOps(const std::string& path, OpenMode mode, const std::vector<EditOp>& ops, const ToolIo& io,
           bool batch);

// The whole batch as one unit: the first failing operation ends it and nothing is
// applied; otherwise all of it reaches the file with one journal and one file sync.
int RunAtomic(const std::string& path, const std::vector<EditOp>& ops, const ToolIo& io);

}  // namespace profkit
