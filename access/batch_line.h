// Writing edit operations as lines of the apply batch (edit_batch.h), the inverse of
// ParseBatch: for any op that passes CheckEditOp, ParseBatch of the line gives the same
// kind, names and value back. Text and names are C-escaped, so a field never holds a tab,
// a line end or a NUL, and a data value is lower-case hex.
#pragma once

#include <string>

#include "access/edit_op.h"

namespace profkit {

// One batch line for op, ending in LF.
std::string FormatBatchLine(const EditOp& op);

}  // namespace profkit
