#include "profile/store/file_image.h"

#include <algorithm>

#include "common/le_bytes.h"
#include "profile/store/profile_records.h"
#include "profile/store/store_io.h"

bool InitProfileFile(HostFile file) {
  HostBlock work;
  if (!HostResizeBlock(work, PROFILE_HEADER_SIZE)) {
    Store().statusWord = PRF_PL_NO_MEMORY;
    return false;
  }
  EncodeProfileHeader(ProfileHeader{}, work.data());
  return StoreWrite(file, 0, work.data(), PROFILE_HEADER_SIZE);
}

PrfError LoadFileImage(HostFile file, FileImage& image) {
  image.imageHandle = HOST_NO_FILE;
  image.imageLength = 0;
  uint8_t space[SPACE_HEADER_SIZE] = {};
  if (!StoreRead(file, SPACE_HEADER_OFFSET, space, SPACE_HEADER_SIZE)) {
    std::fill(std::begin(space), std::end(space), uint8_t{0});
  }
  const uint32_t fileEnd = DecodeSpaceHeader(space).fileEnd;
  HostSetWriteThrough(file, true);
  const uint32_t size = std::min<uint32_t>(fileEnd, IMAGE_CAPACITY);
  if (!HostResizeBlock(image.data, size)) return PRF_NO_MEMORY;
  image.knownFileLength = fileEnd;
  image.flushedOnce = 0;
  uint32_t got = 0;
  uint32_t reached = 0;
  if (size != 0 && HostSeek(file, 0, &reached) == HOST_OK && reached == 0) {
    if (HostRead(file, image.data.data(), size, &got) != HOST_OK) got = 0;
  }
  image.imageLength = got;
  image.imageHandle = file;
  return PRF_OK;
}

void ReleaseFileImage(FileImage& image) {
  image = FileImage{};
}
