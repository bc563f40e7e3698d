/*
 * Turns one edit into its tab-separated batch line, writing only the fields its kind uses.
 */
#include "access/batch_line.h"

#include "access/text_escape.h"

namespace profkit {

std::string FormatBatchLine(const EditOp& op) {
  switch (op.kind) {
    case EditKind::kSetText:
      return "set\t" + CEscape(op.app) + "\t" + CEscape(op.key) + "\t" + CEscape(op.value) + "\n";
    case EditKind::kSetData:
      return "data\t" + CEscape(op.app) + "\t" + CEscape(op.key) + "\t" + HexEncode(op.value) +
             "\n";
    case EditKind::kDeleteKey:
      return "delkey\t" + CEscape(op.app) + "\t" + CEscape(op.key) + "\n";
    case EditKind::kDeleteApp:
      return "delapp\t" + CEscape(op.app) + "\n";
  }
  // Reached only when kind holds none of the four enumerators; the result then lacks even the LF.
  return {};
}

}  // namespace profkit
