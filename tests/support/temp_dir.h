// A private directory under $TMPDIR (or /tmp) for one test, removed with everything in it
// when the fixture ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace profkit {

struct TempDir {
  std::filesystem::path path;

  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/profkit-test-XXXXXX";
    char* made = mkdtemp(pattern.data());
    if (made != nullptr) path = made;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string File(const std::string& name) const { return (path / name).string(); }
};

}  // namespace profkit
