#include "prfdown/stream_convert.h"

#include <utility>

#include "host/host_memory.h"
#include "prfdown/input_window.h"

namespace profkit {

StreamResult StreamConvert(const NlsInfo& nls, HostFile input, uint64_t size, uint32_t writePiece,
                           OutputWriteFn write, OutputPatchFn patch) {
  StreamResult result;
  // The input is read once, front to back, in pieces.
  HostAdviseSequential(input);
  // One block holds the input window and the output buffer; both stay small whatever the
  // size of the profile. Every byte is written before it is read, so it is not zero-filled.
  const size_t windowSize = DOWN_READ_PIECE + CONVERT_MAX_NEED;
  const size_t outputSize = 2 * size_t{writePiece} + CONVERT_MAX_CLAIM;
  result.blockSize = windowSize + outputSize;
  HostRawBlock block;
  if (!HostAllocateRawBlock(block, result.blockSize)) {
    result.noMemory = true;
    return result;
  }
  InputWindow window;
  uint64_t offset = 0;
  InitInputWindow(&window, block.data(), windowSize, DOWN_READ_PIECE, size,
                  [input, &offset](uint8_t* room, uint32_t n, uint32_t* got) {
                    const HostError err = HostReadAt(input, offset, room, n, got);
                    offset += *got;
                    return err;
                  });
  OutputPieces output;
  InitOutputPieces(&output, block.data() + windowSize, outputSize, writePiece, std::move(write),
                   std::move(patch));
  result.converted = ConvertStream(nls, &window, &output, &result.report);
  if (!result.converted) DrainInput(&window);
  result.readError = window.error;
  result.shortRead = window.shortRead;
  result.readEnd = window.readEnd;
  result.length = OutputEnd(output);
  if (result.converted && window.error == HOST_OK && !window.shortRead) {
    result.writeFailed = !FinishOutput(&output);
  } else {
    result.writeFailed = OutputFailed(output);
  }
  result.writeError = output.writeError;
  result.written = output.written;
  return result;
}

StreamResult CheckNewerFile(const NlsInfo& nls, HostFile input, uint64_t size) {
  auto discard = [](const uint8_t*, uint32_t n, uint32_t* stored) {
    *stored = n;
    return HOST_OK;
  };
  auto discardAt = [](uint64_t, const uint8_t*, uint32_t n, uint32_t* stored) {
    *stored = n;
    return HOST_OK;
  };
  // Pieces as large as the window's: the check keeps as little as it may.
  return StreamConvert(nls, input, size, DOWN_READ_PIECE, discard, discardAt);
}

}  // namespace profkit
