// RunDown: the converter's whole run over one profile file, as the program does it, callable
// in-process so that tests can drive the host's fault seams.
//
//   1. derive the temporary name (".!!!", down_names.h); a symbolic link, pipe, device or
//      socket at it or at the backup name (".@@@") stops the run with HOST_FILE_EXISTS (80)
//      before anything is opened: it is never followed and left as it is
//   2. when the input is missing and its backup (".@@@") holds a whole profile that no
//      running conversion holds, put the backup back first (backup_restore.h) and say so
//      in notice
//   3. open the input for reading and writing with deny-write sharing (it must exist), then
//      create the temporary file, held with deny-write sharing as well; one left at its
//      name by a conversion that died is removed first, one held by a running conversion
//      stops the run with 80 (temp_file.h)
//   4. query the input's size and stream it through the converter (stream_convert.h), the
//      output written to the temporary file in pieces as it is built
//   5. ReplaceFile: flush, swap by renames with both files still held, delete the backup,
//      sync the directory, close
//
// The whole input is read and checked before anything is renamed, and the status does not
// depend on how far the conversion got: a failed or short read anywhere in the input comes
// first, then a fault of the input, then a failed write of the temporary file (a write that
// fails does not stop the checking of the rest of the input).
//
// Status: 0 on success; the host code of the step that failed; DOWN_BAD_FORMAT (65) for an
// input that is not a convertible profile in the newer format (wrong magic, bad or truncated
// record, a name without its NUL, a name or value too long for the classic format, an empty or
// oversized file). A file without the magic is looked at closer (classic_probe.h), so that
// its line says "already in the classic format: nothing to do" for a sound classic profile
// (a second run over a converted file), "in the classic format, damaged: ..." or "not a
// profile: ..."; a newer-format file whose records fail is "in the newer format, damaged".
// Every failure that leaves the input unchanged under its name also removes the temporary
// file this run created (while it is still held, so that no other run takes it for its
// own), so that a failed run does not make every later run fail; should that delete fail,
// the line says the temporary file stays behind (the next run removes it). The temporary
// file is kept only when it holds the one complete converted copy (the rename onto the
// input name failed after the input became the backup). Every failure comes with one line
// of text naming the file and the reason; success with none. A put-back backup adds one
// line of its own (notice), whatever follows. Both handles are closed before RunDown
// returns.
#pragma once

#include <cstdint>
#include <string>

#include "common/nls.h"
#include "prfdown/stream_convert.h"

namespace profkit {

// Exit statuses of our own; every other non-zero status is a host code (host_error.h).
inline constexpr int DOWN_OK = 0;
inline constexpr int DOWN_USAGE = 64;       // no file, or more than one, on the command line
inline constexpr int DOWN_BAD_FORMAT = 65;  // not a convertible profile in the newer format

struct DownOutcome {
  int status = DOWN_OK;
  std::string message;  // "prfdown: FILE: reason", empty on success
  std::string notice;   // "prfdown: FILE: ..." when the backup was put back, else empty
  // DOWN_BAD_FORMAT for a sound classic profile: nothing to convert, a second run over a
  // converted file (callers that count such a file as done read this, not the words).
  bool alreadyClassic = false;
};

DownOutcome RunDown(const NlsInfo& nls, const std::string& path);

}  // namespace profkit
