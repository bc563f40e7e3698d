/*
 * Checks an edit against the name and value limits and builds the bytes it stores. CheckEditOp
 * takes application name, key name and value in that order, and the first limit broken gives the
 * reason.
 */
#include "access/edit_op.h"

namespace profkit {

namespace {

std::string CheckName(const std::string& name, const char* what) {
  if (name.empty()) return std::string(what) + " name is empty";
  if (name.find('\0') != std::string::npos) return std::string(what) + " name contains a NUL";
  if (name.size() > kMaxNameBytes) {
    return std::string(what) + " name is " + std::to_string(name.size()) +
           " bytes; a name holds at most " + std::to_string(kMaxNameBytes);
  }
  return {};
}

}  // namespace

std::string CheckEditOp(const EditOp& op) {
  std::string reason = CheckName(op.app, "application");
  // A kind that has no key or no value returns before that field is looked at, so whatever it
  // holds is ignored.
  if (!reason.empty() || op.kind == EditKind::kDeleteApp) return reason;
  reason = CheckName(op.key, "key");
  if (!reason.empty() || op.kind == EditKind::kDeleteKey) return reason;
  if (op.kind == EditKind::kSetText && op.value.find('\0') != std::string::npos) {
    return "text contains a NUL (store such bytes as data)";
  }
  // A text of 65535 bytes counts as 65536 and is refused, while data of 65535 bytes passes.
  const size_t stored = op.value.size() + (op.kind == EditKind::kSetText ? 1 : 0);
  if (stored > kMaxValueBytes) {
    return "value is " + std::to_string(stored) + " bytes" +
           (op.kind == EditKind::kSetText ? " with its NUL" : "") + "; a value holds at most " +
           std::to_string(kMaxValueBytes);
  }
  return {};
}

std::string StoredValue(const EditOp& op) {
  if (op.kind == EditKind::kSetText) return op.value + '\0';
  return op.value;
}

}  // namespace profkit
