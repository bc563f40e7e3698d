// Fuzz target: --encoding's readers of typed text and its shown forms, on arbitrary bytes.
//
// The first byte picks the code page (437, 850 or 1252), the rest is the input. Whatever it
// holds: the stored bytes shown (ShowInCodePage over their escapes) type back as the very
// bytes; typed text either fails with a reason or gives bytes whose shown form types back
// as the same bytes; a batch converted in two pieces split anywhere is the batch converted
// whole, and its escaped form is ASCII.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "access/text_escape.h"
#include "prftool/text_encoding.h"

using namespace profkit;

namespace {

constexpr size_t kMaxInput = 1 << 14;

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kMaxInput) return 0;
  static constexpr uint16_t kPages[] = {437, 850, 1252};
  const uint16_t page = kPages[data[0] % 3];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string back, reason;
  const std::string shown = ShowInCodePage(CEscape(input), page);
  Require(EncodeTyped(shown, page, true, &back, &reason));
  Require(back == input);

  for (const bool escaped : {false, true}) {
    std::string typed;
    if (!EncodeTyped(input, page, escaped, &typed, &reason)) {
      Require(!reason.empty());
      continue;
    }
    std::string again;
    Require(EncodeTyped(ShowInCodePage(CEscape(typed), page), page, true, &again, &reason));
    Require(again == typed);
  }

  std::string whole;
  const bool ok = EscapeTypedBatch(input, page, &whole, &reason);
  if (ok) {
    for (const char c : whole) Require(static_cast<uint8_t>(c) < 0x80);
  }
  const size_t split = input.empty() ? 0 : data[0] % input.size();
  TypedBatch t;
  t.codePage = page;
  std::string pieces, pieceReason;
  const bool fed = FeedTypedBatch(&t, input.substr(0, split), &pieces, &pieceReason) &&
                   FeedTypedBatch(&t, input.substr(split), &pieces, &pieceReason) &&
                   EndTypedBatch(t, &pieceReason);
  Require(fed == ok);
  if (ok) Require(pieces + t.carry == whole);
  return 0;
}
