#include "prftool/file_blocks.h"

#include <algorithm>
#include <new>

#include "prftool/file_bytes.h"

FileBlocks::~FileBlocks() {
  if (handle != HOST_NO_FILE) HostClose(handle);
}

void OpenFileBlocks(const char* path, FileBlocks* file) {
  uint32_t attributes = 0;
  if (HostQueryAttributes(path, &attributes) == HOST_OK &&
      (attributes & HOST_ATTR_DIRECTORY) != 0) {
    file->error = HOST_ACCESS_DENIED;
    file->reason = "is a directory";
    return;
  }
  HostOpenOptions options;
  options.access = HostAccess::kReadOnly;
  options.action = HostOpenAction::kOpenExisting;
  options.denyWrite = false;
  const HostOpenResult opened = HostOpen(path, options);
  if (opened.error != HOST_OK) {
    file->error = opened.error;
    file->reason = HostErrorText(opened.error);
    return;
  }
  file->handle = opened.handle;
  HostError error = HostFileSize(file->handle, &file->size);
  if (error == HOST_OK && file->size > kMaxFileBytes) {
    file->error = HOST_INVALID_PARAMETER;
    file->reason = "larger than 4 GiB";
    return;
  }
  if (error == HOST_OK) {
    // Left uninitialised: a block is written by its read before anything looks at it.
    file->bytes.reset(new (std::nothrow) char[file->size == 0 ? 1 : file->size]);
    if (file->bytes == nullptr) error = HOST_NOT_ENOUGH_MEMORY;
  }
  if (error != HOST_OK) {
    file->error = error;
    file->reason = "read failed: " + HostErrorText(error);
    return;
  }
  file->loaded.assign(file->size / FILE_BLOCK_SIZE + 1, false);
}

bool LoadFileBlocks(FileBlocks* file, uint64_t offset, uint64_t size) {
  if (file->error != HOST_OK) return false;
  if (size == 0) return true;
  const uint64_t first = offset / FILE_BLOCK_SIZE;
  const uint64_t last = (offset + size - 1) / FILE_BLOCK_SIZE;
  for (uint64_t block = first; block <= last; ++block) {
    if (file->loaded[block]) continue;
    // The run of blocks not yet read, in one read. A walk that goes on where the last read
    // ended reads ahead, twice as far each time (to FILE_READ_AHEAD), so that a path through
    // the whole file costs few reads and a short one reads little.
    if (block == file->nextBlock) {
      file->ahead = std::min<uint64_t>(file->ahead * 2, FILE_READ_AHEAD / FILE_BLOCK_SIZE);
    } else {
      file->ahead = 1;
    }
    const uint64_t blocks = file->loaded.size();
    const uint64_t want = std::max<uint64_t>(last, std::min(block + file->ahead, blocks) - 1);
    uint64_t end = block;
    while (end + 1 <= want && !file->loaded[end + 1]) ++end;
    file->nextBlock = end + 1;
    const uint64_t start = block * FILE_BLOCK_SIZE;
    const uint64_t stop = std::min<uint64_t>((end + 1) * FILE_BLOCK_SIZE, file->size);
    uint32_t got = 0;
    HostError error = HostReadAt(file->handle, start, file->bytes.get() + start,
                                 static_cast<uint32_t>(stop - start), &got);
    if (error == HOST_OK && got != stop - start) {
      file->error = HOST_GEN_FAILURE;
      file->reason = "read failed: the file is shorter than when it was opened";
      return false;
    }
    if (error != HOST_OK) {
      file->error = error;
      file->reason = "read failed: " + HostErrorText(error);
      return false;
    }
    for (uint64_t b = block; b <= end; ++b) file->loaded[b] = true;
    block = end;
  }
  return true;
}
