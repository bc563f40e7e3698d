// prftool apply [--atomic] FILE [OPS]: a batch of edits (edit_batch.h) from OPS or standard
// input, run through the engine (edit_run.h), each as its own unit or all as one.
#include <exception>
#include <istream>
#include <string_view>

#include "access/edit_batch.h"
#include "access/file_bytes.h"
#include "prftool/commands/commands.h"
#include "prftool/commands/edit_run.h"
#include "prftool/commands/fleet.h"
#include "prftool/text_encoding.h"

namespace profkit {

namespace {

// Reads and parses the batch as it arrives, from the file apply's second argument names or
// from standard input, and stops at the first malformed line (or once the batch passes its
// size limit): an endless input ends there. Reports and returns false when the batch
// cannot be had whole; nothing is applied then.
bool ReadBatchOrReport(const CommandArgs& args, const ToolIo& io, std::vector<EditOp>* ops) {
  BatchParser parser;
  // With --encoding the batch is UTF-8: its characters become escapes of the page's bytes
  // before the parser sees them.
  TypedBatch typed;
  typed.codePage = args.codePage;
  std::string escaped, encodingError;
  const auto take = [&](std::string_view piece) {
    escaped.clear();
    // On a character the page lacks, the lines before it still go to the parser, so that
    // a malformed line before it is the one reported.
    const bool typedOk = FeedTypedBatch(&typed, piece, &escaped, &encodingError);
    return FeedBatch(&parser, escaped) && typedOk;
  };
  std::string source = "standard input";
  if (args.positional.size() == 2 && args.positional[1] != "-") {
    source = args.positional[1];
    const FileBytes read = ReadStreamPieces(source.c_str(), take);
    if (read.error != HOST_OK) {
      ReportError(io, source, read.reason);
      return false;
    }
  } else {
    bool failed = false;
    try {
      char piece[1 << 16];
      while (io.in->read(piece, sizeof piece) || io.in->gcount() > 0) {
        if (!take(std::string_view(piece, static_cast<size_t>(io.in->gcount())))) break;
      }
    } catch (const std::exception&) {
      failed = true;
    }
    if (failed || io.in->bad()) {
      ReportError(io, source, "read failed");
      return false;
    }
  }
  // The text may end inside a character, or after the backslash of an unfinished escape,
  // which the parser then reports.
  if (encodingError.empty() && parser.error.empty() && EndTypedBatch(typed, &encodingError)) {
    FeedBatch(&parser, typed.carry);
  }
  if (!encodingError.empty() && parser.error.empty()) {
    ReportError(io, source, encodingError + "; nothing applied");
    return false;
  }
  if (!EndBatch(&parser)) {
    ReportError(io, source, parser.error + "; nothing applied");
    return false;
  }
  *ops = std::move(parser.ops);
  return true;
}

}  // namespace

int RunApply(const CommandArgs& args, const ToolIo& io) {
  if (RefuseMissing(args, args.positional[0], io)) return kExitTrouble;
  std::vector<EditOp> ops;
  if (!ReadBatchOrReport(args, io, &ops)) return kExitTrouble;
  if (args.atomic) return RunAtomic(args.positional[0], ops, io);
  return RunOps(args.positional[0], OpenMode::kCreateMissing, ops, io, true);
}

}  // namespace profkit
