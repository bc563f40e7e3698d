// Read and write at a file offset, through the current profile's file image.
//
// Every byte the store moves passes through these calls. When the handle is the image
// handle of the current entry (Store().current), the image holds the whole file: reads are
// memory copies and never reach the host, and writes change the image and are recorded in
// the open unit's undo log (store_unit.h). The file itself is written when the outermost
// unit ends; a write made outside any unit is a unit of its own and is in the file when
// the call returns. For any other handle the calls work on the file alone.
//
// The file's length follows the rules the format's writers have always kept: a write whose
// end passes the known file length first sets the file's size to that end (cutting off
// anything the file held beyond it) and raises the known length; a write past the end of
// the file leaves zero bytes in the gap; StoreShorten shortens the file (never lengthens it)
// and leaves the known length as it was.
//
// Both calls clear the status word on entry and return true exactly when they leave it 0.
// Failures:
//   StoreRead   PRF_FILE_IO_FAILED  the range lies (partly) beyond the end of the file, or
//                                   the host read failed or came up short
//   StoreWrite  PRF_WRITE_FAILED    the write cannot be described by 32-bit offsets, the
//                                   image could not grow, the write would leave a gap of
//                                   more than 16 MiB past the end of the file (only a
//                                   damaged fileEnd asks for one), the file could not be written
//                                   (when the write is its own unit), or the image is
//                                   out of step with a file that could not be restored
// A read of length 0 succeeds and moves nothing; so does a write of length 0 (it never sets
// the file's size, whatever the offset).
#pragma once

#include <cstdint>

#include "host/host_file.h"
#include "profile/store/store_state.h"

namespace profkit {

bool StoreRead(HostFile file, uint32_t offset, void* dst, uint16_t length);

// The bytes [offset, offset + length) of the current image, in place, for readers that
// only look: null when the handle has no image or the range lies beyond the file (call
// StoreRead then, which reports why). The pointer is good until the next write.
// The image this handle reads through (the current entry's, when the handle is its image
// handle), or null when it works on the file alone.
inline FileImage* ImageOf(const StoreState& st, HostFile file) {
  FileImage* image = st.current;
  if (image == nullptr || file == HOST_NO_FILE || image->imageHandle != file) return nullptr;
  return image;
}
inline FileImage* ImageOf(HostFile file) {
  return ImageOf(Store(), file);
}

inline const uint8_t* StoreView(const StoreState& st, HostFile file, uint32_t offset,
                                uint32_t length) {
  const FileImage* image = ImageOf(st, file);
  if (image == nullptr) return nullptr;
  if (uint64_t{offset} + length > image->imageLength) return nullptr;
  return image->data.data() + offset;
}
// The same in the bound engine's store, for callers that have not taken it already.
inline const uint8_t* StoreView(HostFile file, uint32_t offset, uint32_t length) {
  return StoreView(Store(), file, offset, length);
}
bool StoreWrite(HostFile file, uint32_t offset, const void* src, uint16_t length);

// Shortens the file to size, as the allocator does when the last block is released; a size
// at or past the file's end does nothing (only a damaged fileEnd asks for one, and the file
// is never stretched to it). The result is not examined; the known file length is left as
// it was.
void StoreShorten(HostFile file, uint32_t size);

}  // namespace profkit
