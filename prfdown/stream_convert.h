// StreamConvert: an open profile file in the newer format run through the converter front to
// back, in one block of fixed size (an input window and an output buffer of a few MB,
// whatever the size of the file), the output handed to a writer in pieces.
//
// The file is read with positioned reads from offset 0 (its file position is left alone) in
// pieces of DOWN_READ_PIECE bytes. When the conversion stops at a fault of the input, the
// rest of the input is still read, so that a read failure anywhere is found whatever the
// contents. The writer may discard what it is given: the run is then a check that the file
// is a whole, convertible profile in the newer format (its records end exactly at its end).
//
// Result: noMemory when the block could not be had (nothing was read); else the state of
// the input (readError, shortRead, readEnd), the converter's verdict (converted, report) and
// the output's (length, the writer's failure in writeError / written).
#pragma once

#include <cstdint>

#include "common/nls.h"
#include "host/host_file.h"
#include "prfdown/convert.h"
#include "prfdown/output_pieces.h"

namespace profkit {

// Bytes asked of one read of the input.
inline constexpr uint32_t DOWN_READ_PIECE = uint32_t{1} << 20;

struct StreamResult {
  bool noMemory = false;
  size_t blockSize = 0;  // bytes the block needs
  HostError readError = HOST_OK;
  bool shortRead = false;
  uint64_t readEnd = 0;
  bool converted = false;  // the input is a convertible profile
  ConvertReport report;
  uint64_t length = 0;       // of the output
  bool writeFailed = false;  // a write or a patch failed or stored less
  HostError writeError = HOST_OK;
  uint64_t written = 0;  // bytes the piece writes stored
};

StreamResult StreamConvert(const NlsInfo& nls, HostFile input, uint64_t size, uint32_t writePiece,
                           OutputWriteFn write, OutputPatchFn patch);

// The output writer of a check: takes every piece and stores nothing.
StreamResult CheckNewerFile(const NlsInfo& nls, HostFile input, uint64_t size);

}  // namespace profkit
