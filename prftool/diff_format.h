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
#pragma once

#include <string>
#include <vector>

#include "prftool/profile_diff.h"

std::string FormatDiffText(const std::vector<ContentChange>& changes);
std::string FormatDiffJson(const std::vector<ContentChange>& changes);
