// RunDown: the converter's whole run over one profile file, as the program does it, callable
// in-process so that tests can drive the host's fault seams.
//
//   1. derive the temporary name (".!!!", down_names.h)
//   2. open the input for reading and writing with deny-write sharing (it must exist), then
//      create the temporary file (it must not exist)
//   3. query the input's size and allocate one block of fixed size for an input window and
//      an output buffer (a few MB, whatever the size of the profile)
//   4. ConvertStream: read the input in pieces of DOWN_READ_PIECE bytes, check the magic and
//      every record, and write the output to the temporary file in pieces as it is built
//   5. ReplaceFile: flush, swap by renames, delete the backup, sync the directory
//
// The whole input is read and checked before anything is renamed, and the status does not
// depend on how far the conversion got: a failed or short read anywhere in the input comes
// first, then a fault of the input, then a failed write of the temporary file (a write that
// fails does not stop the checking of the rest of the input).
//
// Status: 0 on success; the host code of the step that failed; DOWN_BAD_FORMAT (65) for an
// input that is not a convertible profile in the newer format (wrong magic, bad or truncated
// record, a name without its NUL, a name or value too long for the classic format, an empty or
// oversized file).
// Every failure that leaves the input unchanged under its name also removes the temporary
// file this run created (a left-over one, which stops the run at its creation, is never
// touched), so that a failed run does not make every later run fail; should that delete
// fail, the line says the temporary file stays behind. The temporary file is kept only when
// it holds the one complete converted copy (the rename onto the input name failed after the
// input became the backup). Every failure comes with one line of text naming the file and
// the reason; success with none. Both handles are closed before RunDown returns.
#pragma once

#include <cstdint>
#include <string>

#include "common/nls.h"

// Exit statuses of our own; every other non-zero status is a host code (host_error.h).
inline constexpr int DOWN_OK = 0;
inline constexpr int DOWN_USAGE = 64;       // no file, or more than one, on the command line
inline constexpr int DOWN_BAD_FORMAT = 65;  // not a convertible profile in the newer format

// Bytes asked of one read of the input.
inline constexpr uint32_t DOWN_READ_PIECE = uint32_t{1} << 20;

struct DownOutcome {
  int status = DOWN_OK;
  std::string message;  // "prfdown: FILE: reason", empty on success
};

DownOutcome RunDown(const NlsInfo& nls, const std::string& path);
