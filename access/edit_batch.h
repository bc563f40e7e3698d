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
// A batch is at most kMaxBatchBytes long, a line at most kMaxBatchLine (a value's longest
// escaped text fits many times over); longer ones are malformed.
//
// ParseBatch parses the whole text before anything is applied: on the first line that does
// not parse it fails, with *error = "line N: reason" and *ops holding nothing useful.
//
// BatchParser parses a batch as it arrives, for input read in pieces (a pipe, a device):
// FeedBatch takes the next bytes and parses every line they end; EndBatch takes the last
// line when it has no LF. Both return false from the first malformed line on (error then
// says "line N: reason", or that the batch is too large), and a line is known to be
// malformed as soon as its bytes show it: one that runs past kMaxBatchLine, or whose first
// field outgrows every operation word without a tab. So an endless input (/dev/zero,
// /dev/urandom) ends at its first line. Whatever is fed is parsed exactly as ParseBatch
// parses the whole text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "access/edit_op.h"

namespace profkit {

constexpr uint64_t kMaxBatchBytes = uint64_t{256} << 20;
constexpr size_t kMaxBatchLine = size_t{1} << 20;

bool ParseBatch(std::string_view text, std::vector<EditOp>* ops, std::string* error);

struct BatchParser {
  std::vector<EditOp> ops;  // the lines parsed so far
  std::string error;        // set once a line failed (or the batch grew too large)
  int lineNumber = 0;       // lines ended so far
  std::string pending;      // the line not yet ended
  uint64_t fed = 0;         // bytes fed so far
};
bool FeedBatch(BatchParser* p, std::string_view bytes);
bool EndBatch(BatchParser* p);

}  // namespace profkit
