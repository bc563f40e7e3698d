// The apply batch (edit_batch.h) that rebuilds a profile's contents: every application
// and key in chain order, a `set` for a value that is text with one final NUL, a `data`
// for any other value. Applied to a missing file it gives a profile whose dump is the
// contents' dump, because the engine appends new applications and keys at the ends of
// their chains.
//
// What a batch cannot rebuild is left out of it and named in leftOut, one line each:
// a name the engine cannot address (empty, longer than kMaxNameBytes), an application
// or key whose name repeats an earlier one in the same chain (the engine only ever finds
// the first), and an application with no keys (the engine keeps none).
#pragma once

#include <string>
#include <vector>

#include "access/edit_op.h"
#include "access/profile_contents.h"

namespace profkit {

struct ExportedOps {
  std::vector<EditOp> ops;           // in chain order
  std::vector<std::string> leftOut;  // one line each, in chain order
};

ExportedOps ExportOps(const ProfileContents& contents);
// The batch text of ops: FormatBatchLine of each, in order.
std::string FormatBatch(const std::vector<EditOp>& ops);

}  // namespace profkit
