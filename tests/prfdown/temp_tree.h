// A private directory for one test, with verbs to put files in it and to list what it holds.
// Removed with everything in it when the fixture ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "newer_input.h"

namespace profkit {

struct TempTree {
  std::filesystem::path path;

  TempTree() {
    // No "." anywhere in the directory's own path, so that tests choose where the last "."
    // of a profile path stands.
    std::string pattern = "/tmp/prfdown-test-XXXXXX";
    char* made = mkdtemp(pattern.data());
    if (made != nullptr) path = made;
  }
  ~TempTree() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  std::string File(const std::string& name) const { return (path / name).string(); }

  void Put(const std::string& name, const Bytes& bytes) const {
    std::filesystem::create_directories((path / name).parent_path());
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  // Every regular file below the directory, by its path relative to it, with its bytes.
  std::map<std::string, Bytes> Files() const {
    std::map<std::string, Bytes> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(path)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      files[std::filesystem::relative(e.path(), path).string()] =
          Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
  }
};

}  // namespace profkit
