/*
 * Small wrappers over system calls that report failure through their return value. ScratchDir's
 * path is the only state: MakeScratch sets it on success alone, and RemoveScratch does nothing
 * while it is empty.
 */
#include "prftool/fleet/scratch_dir.h"

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace profkit {

bool MakeScratch(ScratchDir* dir, std::string* reason) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/prftool-scratch-XXXXXX";
  // mkdtemp overwrites the X's in place, so pattern holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    *reason = std::string("cannot make a scratch directory: ") + std::strerror(errno);
    return false;
  }
  dir->path = pattern;
  return true;
}

void RemoveScratch(const ScratchDir& dir) {
  if (dir.path.empty()) return;
  // Depth first, links removed as links.
  ::nftw(
      dir.path.c_str(),
      [](const char* p, const struct stat*, int, struct FTW*) {
        (void)::remove(p);
        // Zero keeps the walk going when one entry could not be removed, so the rest still goes.
        return 0;
      },
      16, FTW_DEPTH | FTW_PHYS);
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteSyncedFile(const std::string& path, const std::string& bytes, mode_t mode) {
  // mode counts only when the file is created; an existing file keeps its permissions.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    // write may take fewer bytes than asked, so the loop resumes after those done.
    done += static_cast<size_t>(n);
  }
  // The sync result is kept first so that the descriptor is closed even when fsync failed.
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

}  // namespace profkit
