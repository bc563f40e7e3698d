// The edit that stores a given value under APP and KEY exactly as it is held: a value that
// is text with one final NUL (no other NUL) becomes a text set, so that a batch shows it as
// text; any other value a data set of its bytes. StoredValue(ValueOp(a, k, v)) == v.
#pragma once

#include <string>
#include <string_view>

#include "access/edit_op.h"

namespace profkit {

EditOp ValueOp(std::string_view app, std::string_view key, std::string_view value);

}  // namespace profkit
