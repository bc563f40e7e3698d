/*
 * Builds the work list in two stages: the named paths are copied as they stand, then each
 * directory is walked recursively and its finds are sorted and appended. A Walk carries the filter
 * settings and the two output lists down the recursion, so every level adds to the same lists.
 * Paths are not compared across sources, so a file both named and found below a directory is
 * listed twice. The first directory that fails ends the collection with error set and the paths
 * gathered so far still in place.
 */
#include "prftool/fleet/fleet_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace profkit {

namespace {

// An empty suffix matches no name. Plain comparison would match every name, and each file would
// then count as a backup.
bool EndsWith(const std::string& name, const std::string& suffix) {
  return !suffix.empty() && name.size() >= suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool IsSideFile(const std::string& name) {
  return EndsWith(name, ".!!!") || EndsWith(name, ".@@@") || EndsWith(name, "-journal");
}

struct Walk {
  const std::string* glob;
  bool hasGlob;
  const std::string* backupSuffix;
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
  // The test for a final slash keeps "a/" from giving "a//u.ini".
  const std::string prefix = dir.ends_with('/') ? dir : dir + "/";
  for (const std::string& name : names) {
    const std::string path = prefix + name;
    struct stat st {};
    // lstat describes a link itself, so a link is neither a directory nor a regular file below. An
    // entry that vanished since readdir is passed over.
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      std::string why;
      // A failure further down is noted and the siblings go on; only the caller's own directory
      // returns false.
      if (!WalkDir(path, w, &why)) w.unread->push_back(path + ": " + why);
      continue;
    }
    if (!S_ISREG(st.st_mode) || IsSideFile(name)) continue;
    const bool backup = EndsWith(name, ".bak") || EndsWith(name, *w.backupSuffix);
    // With a glob the name alone decides: "*.bak" takes u.bak, and the contents are not looked at.
    const bool taken = w.hasGlob ? ::fnmatch(w.glob->c_str(), name.c_str(), 0) == 0
                                 : !backup && LooksLikeProfile(path);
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
                             bool hasNameGlob, const std::string& backupSuffix) {
  FleetFiles files;
  files.paths = named;
  for (const std::string& dir : dirs) {
    struct stat st {};
    // stat follows links, so a starting directory may itself be a link, unlike anything below it.
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      files.error = dir + ": not a directory";
      return files;
    }
    std::vector<std::string> found;
    std::string reason;
    const Walk w{&nameGlob, hasNameGlob, &backupSuffix, &found, &files.unread};
    if (!WalkDir(dir, w, &reason)) {
      files.error = dir + ": " + reason;
      return files;
    }
    // The walk sorts single names, which is not path order: it meets a/x before a.ini, but '.'
    // sorts before '/', so a.ini must come first.
    std::sort(found.begin(), found.end());
    files.paths.insert(files.paths.end(), found.begin(), found.end());
  }
  return files;
}

}  // namespace profkit
