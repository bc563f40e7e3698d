#include "prftool/fleet/fleet_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

bool IsSideFile(const std::string& name) {
  const auto ends = [&](const char* s) {
    const size_t n = std::strlen(s);
    return name.size() >= n && name.compare(name.size() - n, n, s) == 0;
  };
  return ends(".!!!") || ends(".@@@") || ends("-journal");
}

struct Walk {
  const std::string* glob;
  bool hasGlob;
  std::vector<std::string>* found;
  std::vector<std::string>* unread;
};

// Every entry of dir, children sorted by name; false when dir itself cannot be read.
bool WalkDir(const std::string& dir, const Walk& w, std::string* reason) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    *reason = std::strerror(errno);
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  const std::string prefix = dir.ends_with('/') ? dir : dir + "/";
  for (const std::string& name : names) {
    const std::string path = prefix + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      std::string why;
      if (!WalkDir(path, w, &why)) w.unread->push_back(path + ": " + why);
      continue;
    }
    if (!S_ISREG(st.st_mode) || IsSideFile(name)) continue;
    const bool taken =
        w.hasGlob ? ::fnmatch(w.glob->c_str(), name.c_str(), 0) == 0 : LooksLikeProfile(path);
    if (taken) w.found->push_back(path);
  }
  return true;
}

}  // namespace

bool LooksLikeProfile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  unsigned char word[4] = {};
  const ssize_t n = ::pread(fd, word, sizeof word, 0);
  ::close(fd);
  if (n != 4) return false;
  static const unsigned char kClassic[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  static const unsigned char kNewer[4] = {0xDD, 0xCC, 0xBB, 0xAA};
  return std::memcmp(word, kClassic, 4) == 0 || std::memcmp(word, kNewer, 4) == 0;
}

FleetFiles CollectFleetFiles(const std::vector<std::string>& named,
                             const std::vector<std::string>& dirs, const std::string& nameGlob,
                             bool hasNameGlob) {
  FleetFiles files;
  files.paths = named;
  for (const std::string& dir : dirs) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      files.error = dir + ": not a directory";
      return files;
    }
    std::vector<std::string> found;
    std::string reason;
    const Walk w{&nameGlob, hasNameGlob, &found, &files.unread};
    if (!WalkDir(dir, w, &reason)) {
      files.error = dir + ": " + reason;
      return files;
    }
    std::sort(found.begin(), found.end());
    files.paths.insert(files.paths.end(), found.begin(), found.end());
  }
  return files;
}
