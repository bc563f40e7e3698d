// Reading a file only where it is looked at, for prftool get: the file is opened read-only
// without deny-write (like ReadFileBytes), and its bytes are fetched in blocks of
// FILE_BLOCK_SIZE the first time a range within them is asked for (and, while the asking
// goes on front to back, further ahead). Memory for the whole size is set aside once but
// only the blocks read are ever touched.
//
// Load(offset, size) makes [offset, offset + size) readable at Bytes() + offset; the range
// must lie within Size(). It fails when a read fails or comes up short (the file shrank
// since it was opened): the reason is then in Error()/Reason(), and every later Load fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/host_file.h"

inline constexpr uint32_t FILE_BLOCK_SIZE = 16 * 1024;
// The most one read fetches ahead of what was asked for.
inline constexpr uint32_t FILE_READ_AHEAD = 512 * 1024;

struct FileBlocks {
  HostFile handle = HOST_NO_FILE;
  uint64_t size = 0;
  std::unique_ptr<char[]> bytes;      // size bytes; only loaded blocks hold file bytes
  std::vector<bool> loaded;           // per block
  uint64_t nextBlock = ~uint64_t{0};  // the block after the last one read
  uint64_t ahead = 1;                 // blocks the last read fetched from where it was asked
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

bool LoadFileBlocks(FileBlocks* file, uint64_t offset, uint64_t size);
