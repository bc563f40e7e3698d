/*
 * Picks text or data by where the first NUL stands.
 */
#include "access/value_op.h"

namespace profkit {

EditOp ValueOp(std::string_view app, std::string_view key, std::string_view value) {
  EditOp op;
  op.app = app;
  op.key = key;
  // Without the empty test, size() - 1 would wrap to npos and equal find's not-found result.
  if (!value.empty() && value.find('\0') == value.size() - 1) {
    op.kind = EditKind::kSetText;
    op.value = value.substr(0, value.size() - 1);
  } else {
    op.kind = EditKind::kSetData;
    op.value = value;
  }
  return op;
}

}  // namespace profkit
