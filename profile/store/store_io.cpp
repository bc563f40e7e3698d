#include "profile/store/store_io.h"

#include <algorithm>
#include <cstring>

#include "profile/store/store_state.h"

namespace {

// The image this handle reads through, or null when it works on the file alone.
FileImage* ImageOf(HostFile file) {
  FileImage* image = Store().current;
  if (image == nullptr || file == HOST_NO_FILE || image->imageHandle != file) return nullptr;
  return image;
}

// The entry whose known length and flush state a write on this handle maintains: the
// current one when the handle is its image handle, or when it has no image yet (the header
// of a newly created file is written before the image is loaded).
FileImage* BookkeepingOf(HostFile file) {
  FileImage* image = Store().current;
  if (image == nullptr) return nullptr;
  if (image->imageHandle != file && image->imageHandle != HOST_NO_FILE) return nullptr;
  return image;
}

// Reads file bytes [from, to) straight into the image block, which already holds them.
bool FillFromFile(HostFile file, FileImage& image, uint32_t from, uint32_t to) {
  if (from >= to) return true;
  uint32_t reached = 0;
  if (HostSeek(file, from, &reached) != HOST_OK || reached != from) return false;
  uint32_t got = 0;
  if (HostRead(file, image.data.data() + from, to - from, &got) != HOST_OK) return false;
  return got == to - from;
}

// Grows the block to at least size bytes; a block already large enough is kept.
bool EnsureBlock(FileImage& image, uint32_t size) {
  if (image.data.size() >= size) return true;
  return HostResizeBlock(image.data, size);
}

// Brings the image up to date after bytes [offset, offset+length) reached the file.
void UpdateImage(HostFile file, FileImage& image, uint32_t offset, const uint8_t* src,
                 uint16_t length) {
  if (length == 0) return;
  const uint64_t end = uint64_t{offset} + length;
  const uint32_t e = image.imageLength;
  const uint32_t c = IMAGE_CAPACITY;
  if (end <= e) {
    std::memcpy(image.data.data() + offset, src, length);
    return;
  }
  if (offset < e) {
    // Starts inside, runs past the end: grow as far as the cap allows.
    const uint32_t newSize = static_cast<uint32_t>(std::min<uint64_t>(end, c));
    if (EnsureBlock(image, newSize)) {
      std::memcpy(image.data.data() + offset, src, newSize - offset);
      image.imageLength = newSize;
    } else {
      std::memcpy(image.data.data() + offset, src, e - offset);
    }
    return;
  }
  if (offset >= c) return;
  // Starts at or beyond the image end, below the cap: grow, copy, then fill the gap
  // e .. offset-1 from the file so that the image stays a prefix of the file.
  const uint32_t newSize = static_cast<uint32_t>(std::min<uint64_t>(end, c));
  if (!EnsureBlock(image, newSize)) return;
  std::memcpy(image.data.data() + offset, src, newSize - offset);
  // A gap that cannot be read leaves the image where it was: the bytes are on disk and
  // later reads of them go to the file.
  if (!FillFromFile(file, image, e, offset)) return;
  image.imageLength = newSize;
}

}  // namespace

bool StoreRead(HostFile file, uint32_t offset, void* dst, uint16_t length) {
  StoreState& st = Store();
  st.statusWord = PRF_OK;
  FileImage* image = ImageOf(file);
  // 64-bit sum: an offset near 2^32 must not wrap into the image.
  if (image != nullptr && uint64_t{offset} + length <= image->imageLength) {
    if (length != 0) std::memcpy(dst, image->data.data() + offset, length);
    return true;
  }
  uint32_t reached = 0;
  if (HostSeek(file, offset, &reached) != HOST_OK || reached != offset) {
    st.statusWord = PRF_FILE_IO_FAILED;
    return false;
  }
  uint32_t got = 0;
  if (HostRead(file, dst, length, &got) != HOST_OK || got != length) {
    st.statusWord = PRF_FILE_IO_FAILED;
    return false;
  }
  return true;
}

bool StoreWrite(HostFile file, uint32_t offset, const void* src, uint16_t length) {
  StoreState& st = Store();
  st.statusWord = PRF_OK;
  HostSetWriteThrough(file, (st.optionWord & SERVICE_OPTION_WRITE_THROUGH) != 0);
  const uint64_t end = uint64_t{offset} + length;
  if (end > 0xFFFFFFFFu) {
    // No offset of the format can describe such a file.
    st.statusWord = PRF_WRITE_FAILED;
    return false;
  }
  FileImage* books = BookkeepingOf(file);
  // A write of nothing changes nothing: it must not set the size to an offset taken from
  // the file (an empty value whose block lies far past the end).
  if (books != nullptr && length != 0 && end > books->knownFileLength) {
    // The results of setting the size and of flushing are not examined.
    HostSetSize(file, static_cast<uint32_t>(end));
    HostFlush(file);
    books->knownFileLength = static_cast<uint32_t>(end);
  }
  uint32_t reached = 0;
  if (HostSeek(file, offset, &reached) != HOST_OK || reached != offset) {
    st.statusWord = PRF_FILE_IO_FAILED;
    return false;
  }
  uint32_t written = 0;
  const HostError err = HostWrite(file, src, length, &written);
  if (books != nullptr && books->flushedOnce == 0) {
    HostFlush(file);
    books->flushedOnce = 1;
  }
  FileImage* image = ImageOf(file);
  if (err != HOST_OK || written != length) {
    // The bytes that did go out are in the file (all of them when only the sync after the
    // write failed): the image takes them too, so that it still equals the file and later
    // reads of them do not return what the file no longer holds.
    if (image != nullptr && written != 0 && written <= length) {
      UpdateImage(file, *image, offset, static_cast<const uint8_t*>(src),
                  static_cast<uint16_t>(written));
    }
    st.statusWord = PRF_WRITE_FAILED;
    return false;
  }
  if (image != nullptr) UpdateImage(file, *image, offset, static_cast<const uint8_t*>(src), length);
  return true;
}

void StoreShorten(HostFile file, uint32_t size) {
  HostSetSize(file, size);
  FileImage* image = ImageOf(file);
  if (image != nullptr && image->imageLength > size) image->imageLength = size;
}
