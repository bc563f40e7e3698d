#include "access/file_blocks.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "access/file_bytes.h"
#include "host/host_error_name.h"

namespace profkit {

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
  // A pipe or a device holds no profile, and opening or reading one could block for ever.
  if (HostIsSpecialFile(path)) {
    file->error = HOST_ACCESS_DENIED;
    file->reason = "not a regular file";
    return;
  }
  const HostOpenResult opened = HostOpenToRead(path);
  if (opened.error != HOST_OK) {
    file->error = opened.error;
    file->reason = HostErrorName(opened.error);
    return;
  }
  file->handle = opened.handle;
  HostError error = HostFileSize(file->handle, &file->size);
  if (error == HOST_OK && file->size > kMaxFileBytes) {
    file->error = HOST_INVALID_PARAMETER;
    file->reason = "larger than 4 GiB";
    return;
  }
  if (error != HOST_OK) {
    file->error = error;
    file->reason = "read failed: " + HostErrorName(error);
  }
}

bool LoadFileBlocksSlow(FileBlocks* file, uint64_t offset, uint32_t size) {
  if (file->error != HOST_OK) return false;
  // Made at the first load, so that a file looked at in place (mapped) never has one.
  // Left uninitialised: a byte is written by its read before anything looks at it.
  if (file->window == nullptr) {
    file->window.reset(new (std::nothrow) char[FILE_WINDOW_SIZE]);
    if (file->window == nullptr) {
      file->error = HOST_NOT_ENOUGH_MEMORY;
      file->reason = "read failed: " + HostErrorName(file->error);
      return false;
    }
  }
  // Going on front to back (into or just past the window): read further ahead each time.
  const uint64_t end = file->start + file->held;
  const bool onward = offset >= file->start && offset <= end + FILE_MAX_RANGE;
  file->ahead = onward ? std::min<uint32_t>(file->ahead * 2, FILE_WINDOW_SIZE) : FILE_FIRST_READ;
  // Going on, the bytes up to FILE_MAX_RANGE before offset stay in the window (moved to its
  // front) and the read continues where the window ended.
  uint64_t keepFrom = offset;
  if (onward && file->held != 0) {
    keepFrom =
        std::max<uint64_t>(file->start, offset > FILE_MAX_RANGE ? offset - FILE_MAX_RANGE : 0);
  }
  const auto kept = static_cast<uint32_t>(keepFrom < end && onward ? end - keepFrom : 0);
  const uint64_t readFrom = keepFrom + kept;
  if (kept != 0) {
    std::memmove(file->window.get(), file->window.get() + (keepFrom - file->start), kept);
  }
  const uint64_t left = file->size - readFrom;
  const uint64_t need = offset + size - readFrom;
  const uint32_t want = static_cast<uint32_t>(
      std::min<uint64_t>({std::max<uint64_t>(file->ahead, need), left, FILE_WINDOW_SIZE - kept}));
  uint32_t got = 0;
  HostError error = HostReadAt(file->handle, readFrom, file->window.get() + kept, want, &got);
  ++file->reads;
  file->start = keepFrom;
  file->held = error == HOST_OK ? kept + got : 0;
  if (error == HOST_OK && got != want) {
    file->error = HOST_GEN_FAILURE;
    file->reason = "read failed: the file is shorter than when it was opened";
    return false;
  }
  if (error != HOST_OK) {
    file->error = error;
    file->reason = "read failed: " + HostErrorName(error);
    return false;
  }
  return true;
}

}  // namespace profkit
