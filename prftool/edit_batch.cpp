/*
 * Reads edit operations from text, one per line. ParseBatch cuts out the lines, skips blank ones
 * and comments, and gives the rest to ParseLine, which looks up the operation in kShapes, decodes
 * the fields and ends with CheckEditOp. An empty reason means success on this path, and the first
 * bad line ends the parse.
 */
#include "prftool/edit_batch.h"

#include "prftool/text_escape.h"

namespace {

// Empty fields are kept, so two tabs in a row give an empty field between them. The result has at
// least one element even for an empty line, which lets ParseLine read fields[0] unchecked.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

struct OpShape {
  const char* word;
  EditKind kind;
  size_t fields;  // fields after the operation word
};

constexpr OpShape kShapes[] = {
    {"set", EditKind::kSetText, 3},
    {"data", EditKind::kSetData, 3},
    {"delkey", EditKind::kDeleteKey, 2},
    {"delapp", EditKind::kDeleteApp, 1},
};

// Parses one non-blank, non-comment line; empty result on success, else the reason.
std::string ParseLine(std::string_view line, EditOp* op) {
  const std::vector<std::string_view> fields = SplitTabs(line);
  const OpShape* shape = nullptr;
  for (const OpShape& s : kShapes) {
    if (fields[0] == s.word) shape = &s;
  }
  if (shape == nullptr) {
    return "unknown operation \"" + CEscape(fields[0], {.quote = true}) +
           "\" (expected set, data, delkey or delapp)";
  }
  if (fields.size() - 1 != shape->fields) {
    return std::string(shape->word) + " takes " + std::to_string(shape->fields) +
           " tab-separated fields, found " + std::to_string(fields.size() - 1);
  }
  op->kind = shape->kind;
  // In the order of the fields on the line. The count check above keeps i - 1 at 2 or less.
  std::string* targets[] = {&op->app, &op->key, &op->value};
  for (size_t i = 1; i < fields.size(); ++i) {
    std::string reason;
    const bool isHex = shape->kind == EditKind::kSetData && i == 3;
    const bool ok = isHex ? HexDecode(fields[i], targets[i - 1], &reason)
                          : CUnescape(fields[i], targets[i - 1], &reason);
    // The operation word counts as field 1, so a bad application name is reported as field 2.
    if (!ok) return "field " + std::to_string(i + 1) + ": " + reason;
  }
  return CheckEditOp(*op);
}

}  // namespace

bool ParseBatch(std::string_view text, std::vector<EditOp>* ops, std::string* error) {
  ops->clear();
  int lineNumber = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Without a final LF, end is the text's size and start lands one past it, which ends the loop.
    start = end + 1;
    ++lineNumber;
    // The CR of a CRLF line end would otherwise become part of the last field.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // IsBlank is true for an empty line, so front() is not called on one.
    if (IsBlank(line) || line.front() == '#') continue;
    EditOp op;
    op.line = lineNumber;
    const std::string reason = ParseLine(line, &op);
    if (!reason.empty()) {
      *error = "line " + std::to_string(lineNumber) + ": " + reason;
      return false;
    }
    ops->push_back(std::move(op));
  }
  return true;
}
