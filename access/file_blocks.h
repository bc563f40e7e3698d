// Reading a file only where it is looked at, for prftool get: the file is opened read-only
// without deny-write (like ReadFileBytes), and its bytes are fetched into one window of at
// most FILE_WINDOW_SIZE bytes the first time a range is asked for. While the asking goes on
// front to back the window reads further ahead each time (to FILE_WINDOW_SIZE), so that a
// path through the whole file costs a few reads, a short one one small read, and the memory
// touched stays that of the window whatever the size of the file.
//
// LoadFileBlocks(offset, size) makes [offset, offset + size) readable at FileBlocksAt(offset)
// until the next load; the range must lie within the file's size and size must not exceed
// FILE_MAX_RANGE. It fails when a read fails or comes up short (the file shrank since it was
// opened): the reason is then in error/reason, and every later load fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/host_error.h"
#include "host/host_file.h"

namespace profkit {

inline constexpr uint32_t FILE_FIRST_READ = 16 * 1024;
inline constexpr uint32_t FILE_MAX_RANGE = 64 * 1024;  // a name or a value, at most
inline constexpr uint32_t FILE_WINDOW_SIZE = 256 * 1024 + FILE_MAX_RANGE;

struct FileBlocks {
  HostFile handle = HOST_NO_FILE;
  uint64_t size = 0;
  std::unique_ptr<char[]> window;    // FILE_WINDOW_SIZE bytes, from the first load on
  uint64_t start = 0;                // file offset of window[0]
  uint32_t held = 0;                 // bytes of the file in the window
  uint32_t ahead = FILE_FIRST_READ;  // bytes the next read fetches
  uint32_t reads = 0;                // reads made, for the tests
  HostError error = HOST_OK;
  std::string reason;

  FileBlocks() = default;
  FileBlocks(const FileBlocks&) = delete;
  FileBlocks& operator=(const FileBlocks&) = delete;
  ~FileBlocks();
};

// Opens path (refusing a directory and a file of more than 4 GiB, as ReadFileBytes does).
// On failure error and reason are set and nothing can be loaded.
void OpenFileBlocks(const char* path, FileBlocks* file);

bool LoadFileBlocksSlow(FileBlocks* file, uint64_t offset, uint32_t size);
inline bool LoadFileBlocks(FileBlocks* file, uint64_t offset, uint32_t size) {
  // Most ranges a walk asks for lie in the window already.
  if (file->error == HOST_OK && offset >= file->start &&
      offset + size <= file->start + file->held) {
    return true;
  }
  return LoadFileBlocksSlow(file, offset, size);
}

// The loaded byte at offset (within the last range loaded).
inline const char* FileBlocksAt(const FileBlocks& file, uint64_t offset) {
  return file.window.get() + (offset - file.start);
}

}  // namespace profkit
