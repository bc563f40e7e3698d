// The apply batch: a text of edit operations, one a line.
//
//   set<TAB>APP<TAB>KEY<TAB>TEXT     text stored with its NUL
//   data<TAB>APP<TAB>KEY<TAB>HEX     raw bytes; empty HEX is an empty value
//   delkey<TAB>APP<TAB>KEY
//   delapp<TAB>APP
//
// Fields are separated by exactly one tab and each is C-escaped (text_escape.h); HEX is
// plain hex digits. Lines end in LF; one CR before the LF is dropped so CRLF files work.
// A line that is empty or holds only blanks and tabs, or whose first byte is '#', is
// skipped. Every op must also pass CheckEditOp (edit_op.h).
//
// ParseBatch parses the whole text before anything is applied: on the first line that does
// not parse it fails, with *error = "line N: reason" and *ops holding nothing useful.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "prftool/edit_op.h"

bool ParseBatch(std::string_view text, std::vector<EditOp>* ops, std::string* error);
