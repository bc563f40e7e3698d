// Fuzz target: prftool's apply-batch parser on arbitrary text.
//
// Whatever the text holds, ParseBatch ends without touching memory outside its buffers
// (built with sanitizers) and either fails with a reason "line N: ..." naming a line the
// text has, or gives operations that each pass CheckEditOp, carry ascending line numbers
// inside the text, and hold fields fit for their kind.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "access/edit_batch.h"
#include "access/edit_op.h"
#include "profile/service/profile_service.h"

using namespace profkit;

namespace {

constexpr size_t kMaxInput = 1 << 18;

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Engine engine;  // the target's one engine, bound for each input
  const EngineScope bound(engine);
  if (size > kMaxInput) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t lines = 1;
  for (char c : text) lines += c == '\n';

  std::vector<EditOp> ops;
  std::string error;
  if (!ParseBatch(text, &ops, &error)) {
    Require(error.rfind("line ", 0) == 0);
    size_t number = std::strtoul(error.c_str() + 5, nullptr, 10);
    Require(number >= 1 && number <= lines);
    return 0;
  }
  int previous = 0;
  for (const EditOp& op : ops) {
    Require(CheckEditOp(op).empty());
    Require(op.line > previous && static_cast<size_t>(op.line) <= lines);
    previous = op.line;
    Require(!op.app.empty());
    if (op.kind != EditKind::kDeleteApp) Require(!op.key.empty());
    Require(StoredValue(op).size() <= kMaxValueBytes);
  }
  return 0;
}
