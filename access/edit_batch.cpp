#include "access/edit_batch.h"

#include <algorithm>

#include "access/text_escape.h"

namespace profkit {

namespace {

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
    // "set A B C": an operation followed by blanks where the tabs belong.
    const std::string_view first = std::string_view(fields[0]).substr(0, fields[0].find(' '));
    bool known = first.size() != fields[0].size();
    if (known) {
      known = false;
      for (const OpShape& s : kShapes) known = known || first == s.word;
    }
    return "unknown operation \"" + CEscape(fields[0], {.quote = true}) +
           (known ? "\": the fields of a line are separated by tabs, not blanks"
                  : "\" (expected set, data, delkey or delapp)");
  }
  if (fields.size() - 1 != shape->fields) {
    return std::string(shape->word) + " takes " + std::to_string(shape->fields) +
           " tab-separated fields, found " + std::to_string(fields.size() - 1);
  }
  op->kind = shape->kind;
  std::string* targets[] = {&op->app, &op->key, &op->value};
  for (size_t i = 1; i < fields.size(); ++i) {
    std::string reason;
    const bool isHex = shape->kind == EditKind::kSetData && i == 3;
    const bool ok = isHex ? HexDecode(fields[i], targets[i - 1], &reason)
                          : CUnescape(fields[i], targets[i - 1], &reason);
    if (!ok) return "field " + std::to_string(i + 1) + ": " + reason;
  }
  return CheckEditOp(*op);
}

}  // namespace

namespace {

// How much of such a line's first field its reason shows once it is known to be wrong.
constexpr size_t kShownField = 64;

// Parses one complete line (without its LF); false with p->error set when it is malformed.
bool TakeLine(BatchParser* p, std::string_view line) {
  ++p->lineNumber;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (IsBlank(line) || line.front() == '#') return true;
  EditOp op;
  op.line = p->lineNumber;
  const std::string reason = ParseLine(line, &op);
  if (!reason.empty()) {
    p->error = "line " + std::to_string(p->lineNumber) + ": " + reason;
    return false;
  }
  p->ops.push_back(std::move(op));
  return true;
}

// A line not yet ended that is malformed already, whatever follows: one longer than a line
// may be, or one whose first field has outgrown every operation word. false with p->error.
bool CheckUnended(BatchParser* p) {
  const std::string_view line = p->pending;
  const int number = p->lineNumber + 1;
  if (line.size() > kMaxBatchLine) {
    p->error = "line " + std::to_string(number) + ": longer than " +
               std::to_string(kMaxBatchLine >> 20) + " MiB";
    return false;
  }
  if (line.size() <= kShownField || line.front() == '#' ||
      line.find('\t') != std::string_view::npos || IsBlank(line)) {
    return true;
  }
  EditOp op;
  p->error = "line " + std::to_string(number) + ": " + ParseLine(line.substr(0, kShownField), &op) +
             " (cut at " + std::to_string(kShownField) + " bytes)";
  return false;
}

}  // namespace

bool FeedBatch(BatchParser* p, std::string_view bytes) {
  if (!p->error.empty()) return false;
  if (p->fed + bytes.size() > kMaxBatchBytes) {
    p->error = "larger than " + std::to_string(kMaxBatchBytes >> 20) + " MiB";
    return false;
  }
  p->fed += bytes.size();
  size_t start = 0;
  for (;;) {
    const size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) break;
    const std::string_view piece = bytes.substr(start, end - start);
    start = end + 1;
    bool ok = false;
    if (p->pending.empty()) {
      ok = TakeLine(p, piece);
    } else {
      p->pending.append(piece);
      ok = p->pending.size() <= kMaxBatchLine + 1 ? TakeLine(p, p->pending) : CheckUnended(p);
      p->pending.clear();
    }
    if (!ok) return false;
  }
  // What is left of the line waits for its end, unless it is wrong already.
  p->pending.append(bytes.substr(start, std::min(bytes.size() - start, kMaxBatchLine + 1)));
  return CheckUnended(p);
}

bool EndBatch(BatchParser* p) {
  if (!p->error.empty()) return false;
  if (p->pending.empty()) return true;
  const std::string last = std::move(p->pending);
  p->pending.clear();
  return TakeLine(p, last);
}

bool ParseBatch(std::string_view text, std::vector<EditOp>* ops, std::string* error) {
  BatchParser parser;
  const bool ok = FeedBatch(&parser, text) && EndBatch(&parser);
  *ops = std::move(parser.ops);
  if (!ok) *error = parser.error;
  return ok;
}

}  // namespace profkit
