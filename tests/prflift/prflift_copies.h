// Client directories for PRFLIFT's tests: the two stored copies written and read through the
// host's own profile services, in the format of a chosen host level, and their raw bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/host_profile.h"
#include "host/host_profile_file.h"
#include "host/host_profile_model.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace profkit {

struct CopyEntry {
  std::string app;
  std::string key;
  std::string value;  // bytes as stored (a text carries its NUL)
};

// The host writes the newer format at 20.10 and later, the classic one below.
constexpr const char* kNewerLevel = "20.10";
constexpr const char* kClassicLevel = "20.00";

// A text value as programs store it: the bytes and their NUL.
inline std::string Text(const std::string& text) {
  return text + std::string(1, '\0');
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline bool IsNewerFormat(const std::string& bytes) {
  return bytes.size() >= 4 && bytes.compare(0, 4, "\xDD\xCC\xBB\xAA") == 0;
}
inline bool IsClassicFormat(const std::string& bytes) {
  return bytes.size() >= 20 && bytes.compare(0, 4, "\xFF\xFF\xFF\xFF") == 0;
}

// Any non-zero anchor opens a profile; the tests need no registration of their own.
constexpr HostAnchor kTestAnchor = 7;

// Writes a profile file holding the entries, in the format of the host level given.
inline void WriteCopy(const std::string& path, const std::vector<CopyEntry>& entries,
                      const char* level) {
  EnvGuard version("ZEL_VERSION", level);
  HostProfile profile = HostOpenProfile(kTestAnchor, path.c_str());
  ASSERT_NE(profile, 0u) << path;
  for (const auto& e : entries) {
    ASSERT_TRUE(HostWriteProfileData(profile, e.app.c_str(), e.key.c_str(), e.value.data(),
                                     static_cast<uint32_t>(e.value.size())))
        << e.app << "/" << e.key;
  }
  ASSERT_TRUE(HostCloseProfile(profile)) << path;
}

// The value of (app, key) of an existing profile file; nullopt when it is not there. Read
// from the file's bytes, so that looking never writes the file back (a host of the newer
// format would store a classic file it opened in its own format at the close).
inline std::optional<std::string> ReadValue(const std::string& path, const std::string& app,
                                            const std::string& key) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  const std::string bytes = ReadBytes(path);
  HostProfileData data;
  if (DecodeProfileImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &data) !=
      HostProfileStatus::kOk) {
    return std::nullopt;
  }
  const HostProfileApp* a = FindProfileApp(data, app.c_str());
  const HostProfileKey* k = a != nullptr ? FindProfileKey(*a, key.c_str()) : nullptr;
  if (k == nullptr) return std::nullopt;
  return std::string(k->value.begin(), k->value.end());
}

// A client directory with its ZEL subdirectory.
struct ClientDir {
  TempDir dir;
  std::string client = dir.File("client");
  std::string zel = client + "/ZEL";
  std::string ini = zel + "/ZELINI.20";
  std::string syini = zel + "/ZELSYINI.20";

  ClientDir() { std::filesystem::create_directories(zel); }

  // The names in the ZEL directory, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(zel)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace profkit
