// Test fixture for the profile store: a profile file in a temporary directory, opened the
// way the profile service opens it (the entry's image current, InitProfileFile for a new
// file, LoadFileImage), plus byte helpers for building and comparing file contents.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/host_fault.h"
#include "host/host_file.h"
#include "host/host_memory.h"
#include "profile/store/profile_store.h"
#include "profile/store/store_check.h"
#include "support/bytes.h"

namespace profkit {

// Overwrites 4 bytes of a file little-endian: a corruption helper.
inline void PatchU32(const std::string& path, uint32_t offset, uint32_t value) {
  Bytes b = ReadFileBytes(path);
  ASSERT_LE(offset + 4, b.size());
  for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  WriteFileBytes(path, b);
}

// The whole file in one read (the byte-wise stream copy is slow enough to dominate the
// tests that compare the file after every step); empty when it cannot be read.
inline Bytes ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  Bytes b(static_cast<size_t>(std::max<std::streamoff>(size, 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
  if (!in) return {};
  return b;
}

inline std::string UniqueTempPath(const std::string& stem) {
  static int counter = 0;
  return testing::TempDir() + "/store_" + stem + "_" + std::to_string(::getpid()) + "_" +
         std::to_string(++counter) + ".prf";
}

// One open profile: the handle and the image the service would keep in its entry.
struct OpenStore {
  std::string path;
  HostFile handle = HOST_NO_FILE;
  FileImage image;

  // Opens (creating an empty profile when missing) and loads the image. False on failure.
  bool Open(const std::string& p) {
    path = p;
    HostOpenOptions options;
    options.action = HostOpenAction::kOpenOrCreate;
    HostOpenResult r = HostOpen(path.c_str(), options);
    if (r.error != HOST_OK) return false;
    handle = r.handle;
    image = FileImage{};
    image.journalPath = path + "-journal";
    Store().current = &image;
    if (r.created) InitProfileFile(handle);
    if (LoadFileImage(handle, image) != PRF_OK) {
      HostClose(handle);
      handle = HOST_NO_FILE;
      Store().current = nullptr;
      return false;
    }
    return true;
  }
  // Opens a file holding exactly these bytes.
  bool OpenWith(const std::string& p, const Bytes& bytes) {
    WriteFileBytes(p, bytes);
    return Open(p);
  }
  void Close() {
    if (handle != HOST_NO_FILE) {
      CloseImageJournal(image);
      HostClose(handle);
    }
    handle = HOST_NO_FILE;
    ReleaseFileImage(image);
    if (Store().current == &image) Store().current = nullptr;
  }
  bool Reopen() {
    Close();
    return Open(path);
  }
  Bytes FileBytes() const { return ReadWholeFile(path); }
  // True when the image is a prefix of the file, as the store keeps it.
  bool ImageMatchesFile() const {
    Bytes file = FileBytes();
    if (image.imageLength > file.size() || image.data.size() < image.imageLength) return false;
    return std::equal(image.data.begin(), image.data.begin() + image.imageLength, file.begin());
  }
  ~OpenStore() {
    Close();
    std::remove(path.c_str());
  }
};

// Resets every seam and the store's global state between tests.
class StoreTest : public testing::Test {
 protected:
  void SetUp() override {
    HostFaultReset();
    Store().statusWord = 0;
    Store().optionWord = SERVICE_OPTION_WRITE_THROUGH;
    Store().current = nullptr;
    Store().unitDepth = 0;
    Store().undo.clear();
    Store().undoBytes.clear();
    Store().unitImages.clear();
  }
  void TearDown() override {
    HostFaultReset();
    Store().current = nullptr;
  }
  std::string Path(const std::string& stem) { return UniqueTempPath(stem); }
};

inline bool WriteText(HostFile f, const char* app, const char* key, const std::string& v) {
  return WriteKeyData(f, app, key, v.data(), static_cast<uint16_t>(v.size()));
}

inline std::string ReadText(HostFile f, const char* app, const char* key) {
  char buf[65535];
  uint16_t size = sizeof buf;
  if (!ReadKeyData(f, app, key, buf, &size)) return "<missing>";
  return std::string(buf, size);
}

// Names of the list as strings (the buffer from a successful list call). The empty list
// comes back as one NUL with size 1; lists never hold empty names.
inline std::vector<std::string> SplitList(const char* buf, uint16_t size) {
  std::vector<std::string> names;
  std::string cur;
  for (uint16_t i = 0; i < size; ++i) {
    if (buf[i] == 0) {
      if (!cur.empty()) names.push_back(cur);
      cur.clear();
    } else {
      cur += buf[i];
    }
  }
  return names;
}

}  // namespace profkit
