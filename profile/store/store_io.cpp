#include "profile/store/store_io.h"

#include <algorithm>
#include <cstring>

#include "profile/store/prf_errors.h"
#include "profile/store/store_state.h"
#include "profile/store/store_undo.h"
#include "profile/store/store_unit.h"

namespace profkit {

namespace {

bool WriteFileAlone(HostFile file, uint32_t offset, const void* src, uint16_t length) {
  uint32_t written = 0;
  if (HostWriteAt(file, offset, src, length, &written) != HOST_OK || written != length) {
    return false;
  }
  if ((Store().optionWord & SERVICE_OPTION_WRITE_THROUGH) != 0) return HostFlush(file) == HOST_OK;
  return true;
}

// A sound file never leaves a gap: space is appended at fileEnd, which is the file's
// length. Only a damaged header does, and its fileEnd may lie gigabytes past the end; the
// image holds the whole file, so such a write is refused instead of zero-filling memory.
constexpr uint32_t kLargestGap = 16u << 20;

// The write's changes to the image, with the lengths rules of store_io.h.
bool ApplyWrite(FileImage& image, uint32_t offset, const uint8_t* src, uint16_t length) {
  const uint32_t end = offset + length;
  const uint32_t prior = image.imageLength;
  if (offset > prior && offset - prior > kLargestGap) return false;
  // A write passing the known length sets the size to its end first: that may cut bytes
  // the file holds beyond the end (the tail [end, prior) is then lost).
  const bool setsSize = end > image.knownFileLength;
  const uint32_t sized = setsSize ? end : prior;
  const uint32_t newLength = std::max(sized, end);
  // What the write changes: its own bytes, a gap it leaves past the old end, and a tail the
  // size change cut off.
  const uint32_t from = std::min(offset, prior);
  uint32_t dirtyEnd = end;
  if (newLength > prior) dirtyEnd = std::max(dirtyEnd, newLength);
  if (sized < prior) dirtyEnd = std::max(dirtyEnd, prior);
  if (!EnsureImageSize(image, newLength)) return false;
  if (!SaveUndo(image, from, dirtyEnd)) return false;
  if (sized < prior) image.imageLength = sized;
  if (offset > image.imageLength) {
    std::memset(image.data.data() + image.imageLength, 0, offset - image.imageLength);
  }
  std::memcpy(image.data.data() + offset, src, length);
  image.imageLength = newLength;
  if (setsSize) image.knownFileLength = end;
  return true;
}

}  // namespace

bool StoreRead(HostFile file, uint32_t offset, void* dst, uint16_t length) {
  StoreState& st = Store();
  st.statusWord = PRF_OK;
  if (const FileImage* image = ImageOf(file); image != nullptr) {
    // 64-bit sum: an offset near 2^32 must not wrap into the image.
    if (uint64_t{offset} + length > image->imageLength) {
      st.statusWord = PRF_FILE_IO_FAILED;
      return false;
    }
    if (length != 0) std::memcpy(dst, image->data.data() + offset, length);
    return true;
  }
  uint32_t got = 0;
  if (HostReadAt(file, offset, dst, length, &got) != HOST_OK || got != length) {
    st.statusWord = PRF_FILE_IO_FAILED;
    return false;
  }
  return true;
}

bool StoreWrite(HostFile file, uint32_t offset, const void* src, uint16_t length) {
  StoreState& st = Store();
  st.statusWord = PRF_OK;
  if (uint64_t{offset} + length > 0xFFFFFFFFu) {
    // No offset of the format can describe such a file.
    st.statusWord = PRF_WRITE_FAILED;
    return false;
  }
  if (length == 0) return true;
  FileImage* image = ImageOf(file);
  if (image == nullptr) {
    if (WriteFileAlone(file, offset, src, length)) return true;
    st.statusWord = PRF_WRITE_FAILED;
    return false;
  }
  if (image->broken) {
    st.statusWord = PRF_WRITE_FAILED;
    return false;
  }
  StoreUnit unit;
  const bool applied = ApplyWrite(*image, offset, static_cast<const uint8_t*>(src), length);
  if (!applied) st.statusWord = PRF_WRITE_FAILED;
  return unit.Finish(applied);
}

void StoreShorten(HostFile file, uint32_t size) {
  // Only ever shorter: a size past the end comes from a damaged fileEnd, and the file is
  // never stretched to it.
  FileImage* image = ImageOf(file);
  if (image == nullptr) {
    uint64_t length = 0;
    if (HostFileSize(file, &length) == HOST_OK && size < length) HostSetSize(file, size);
    return;
  }
  if (image->broken || size >= image->imageLength) return;
  StoreUnit unit;
  const bool ok = SaveUndo(*image, size, image->imageLength);
  if (ok) image->imageLength = size;
  // The result of setting the size is not examined: the status word stays as it was.
  const uint16_t status = Store().statusWord;
  unit.Finish(ok);
  Store().statusWord = status;
}

}  // namespace profkit
