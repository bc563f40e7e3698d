/*
 * Writes the header of a new profile and reads a whole file into memory as the image that later
 * store calls work on. LoadFileImage starts from a cleared image and sets its handle near the end,
 * so a load that runs out of memory leaves an image that belongs to no file.
 */
#include "profile/store/file_image.h"

#include <algorithm>
#include <utility>

#include "format/classic_records.h"
#include "profile/store/store_unit.h"
#include "profile/store/walk_memo.h"

namespace profkit {

bool InitProfileFile(HostFile file) {
  uint8_t header[PROFILE_HEADER_SIZE];
  EncodeProfileHeader(ProfileHeader{}, header);
  Store().statusWord = PRF_OK;
  uint32_t written = 0;
  bool ok = HostWriteAt(file, 0, header, PROFILE_HEADER_SIZE, &written) == HOST_OK &&
            written == PROFILE_HEADER_SIZE;
  if (ok && (Store().optionWord & SERVICE_OPTION_WRITE_THROUGH) != 0) {
    ok = HostFlush(file) == HOST_OK;
  }
  if (!ok) Store().statusWord = PRF_WRITE_FAILED;
  return ok;
}

PrfError LoadFileImage(HostFile file, FileImage& image) {
  // ReleaseFileImage resets the path with the other fields, so it is carried across the reset.
  std::string journalPath = std::move(image.journalPath);
  ReleaseFileImage(image);
  image.journalPath = std::move(journalPath);
  uint64_t size = 0;
  if (HostFileSize(file, &size) != HOST_OK) size = 0;
  // Image lengths are 32-bit, so a file of exactly 4 GiB is already refused.
  if (size > 0xFFFFFFFFull) return PRF_NO_MEMORY;
  if (!HostResizeBlock(image.data, static_cast<size_t>(size))) return PRF_NO_MEMORY;
  uint32_t got = 0;
  if (size != 0 &&
      HostReadAt(file, 0, image.data.data(), static_cast<uint32_t>(size), &got) != HOST_OK) {
    got = 0;
  }
  image.imageLength = got;
  image.diskLength = got;
  uint32_t fileEnd = 0;
  // A file too short to hold the space header leaves fileEnd at 0 instead of decoding bytes that
  // were not read.
  if (got >= SPACE_HEADER_OFFSET + SPACE_HEADER_SIZE) {
    fileEnd = DecodeSpaceHeader(image.data.data() + SPACE_HEADER_OFFSET).fileEnd;
  }
  image.knownFileLength = fileEnd;
  HostFileIdentity(file, &image.device, &image.inode);
  image.imageHandle = file;
  NewImageGeneration(image);
  return PRF_OK;
}

void ReleaseFileImage(FileImage& image) {
  image = FileImage{};
}

}  // namespace profkit
