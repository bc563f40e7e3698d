// The two printed forms of prftool diff. Both are stable: changing either is a format
// change.
//
// Text form, one line per change (profile_diff.h gives the order):
//   + [APP]                      application only in B
//   - [APP]                      application only in A
//   + [APP] KEY = VALUE          key only in B (also each key of an application only in B)
//   - [APP] KEY = VALUE          key only in A (also each key of an application only in A)
//   ~ [APP] KEY = OLD -> NEW     key in both with other values
// Names and values are written as dump writes them (dump_format.h): names C-escaped with
// '[', ']' and '=' as \xHH, so the first "] " ends the application and the first " = "
// the key; values as quoted text or hex.
//
// JSON form, one document:
//   {"format": "prftool-diff", "version": 1, "equal": B, "changes": [
//     {"change": "add-application" | "remove-application" | "add-key" | "remove-key"
//                | "change-key",
//      "application": {"name", "nameHex"}, "key": {"name", "nameHex"},
//      "old": {"length", "hex", "nul", "text"}, "new": {...}}]}
// "key" is absent for the application changes; "old" is present for remove-key and
// change-key, "new" for add-key and change-key. The name and value members mean what they
// mean in dump --json.
//
// With a byte comparison (diff --bytes) the text form ends in one more line,
//   bytes: identical
//   bytes: differ at offset N: in A, WHAT; in B, WHAT
// (WHAT from DescribeOffset, byte_region.h), and the JSON document holds one more member
// after "changes": "bytes": {"identical": B, "offset": N, "inA": WHAT, "inB": WHAT}, the
// last three only when the files differ.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "access/profile_diff.h"
#include "prftool/views/program_diff.h"

namespace profkit {

struct ByteComparison {
  bool identical = true;
  uint64_t offset = 0;   // the first offset where the files differ (or where one ends)
  std::string inA, inB;  // what that offset holds in each file
};

// Compares the bytes of two profile files.
ByteComparison CompareProfileBytes(std::string_view a, std::string_view b);

// codePage: names and values shown in that page as dump_format.h says (0: bytes as stored).
std::string FormatDiffText(const std::vector<ContentChange>& changes,
                           const ByteComparison* bytes = nullptr, uint16_t codePage = 0);
std::string FormatDiffJson(const std::vector<ContentChange>& changes,
                           const ByteComparison* bytes = nullptr,
                           const std::vector<ProgramChange>* programs = nullptr,
                           uint16_t codePage = 0);

}  // namespace profkit
