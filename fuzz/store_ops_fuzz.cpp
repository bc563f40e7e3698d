// Fuzz target: the store's record operations on arbitrary file bytes.
//
// The input is taken as a whole profile file. It is checked with the structural checker,
// opened the way the profile service opens a profile, and then every kind of record
// operation runs on it: lists, sizes, look-ups and reads of what the lists name, writes of
// new and existing keys, deletes. Whatever the bytes hold, nothing may hang, crash or touch
// memory outside its buffers (built with sanitizers), and the checker runs again on what
// the operations left. tests/store/fuzz_replay_test.cpp runs this same entry point over
// generated inputs in the ordinary test build.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host_file.h"
#include "profile/store/profile_store.h"
#include "profile/store/store_check.h"

using namespace profkit;

namespace {

constexpr size_t kMaxInput = 1 << 20;
constexpr uint64_t kMaxRecheck = 4 << 20;  // a hostile fileEnd can leave a huge sparse file

std::string FuzzPath() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/profkit_store_fuzz_" +
         std::to_string(::getpid()) + ".prf";
}

std::vector<uint8_t> ReadBack(const std::string& path) {
  std::vector<uint8_t> out;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_size) > kMaxRecheck) return out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  out.resize(static_cast<size_t>(st.st_size));
  out.resize(std::fread(out.data(), 1, out.size(), f));
  std::fclose(f);
  return out;
}

// Names of a list buffer (at most a few, for the operations that follow).
std::vector<std::string> Names(const char* buf, uint16_t size, size_t limit) {
  std::vector<std::string> names;
  std::string cur;
  for (uint16_t i = 0; i < size && names.size() < limit; ++i) {
    if (buf[i] == 0) {
      if (!cur.empty()) names.push_back(cur);
      cur.clear();
    } else {
      cur += buf[i];
    }
  }
  return names;
}

void RunOperations(HostFile f, const uint8_t* data, size_t size) {
  static char list[65535];
  static char value[65535];
  uint16_t n = sizeof list;
  std::vector<std::string> apps;
  if (ListAppNames(f, list, &n)) apps = Names(list, n, 4);
  AppNamesSize(f);
  for (const std::string& app : apps) {
    uint16_t kn = sizeof list;
    KeyNamesSize(f, app.c_str());
    if (!ListKeyNames(f, app.c_str(), list, &kn)) continue;
    for (const std::string& key : Names(list, kn, 4)) {
      uint16_t vn = sizeof value;
      ReadKeyData(f, app.c_str(), key.c_str(), value, &vn);
      uint16_t small = 3;
      ReadKeyData(f, app.c_str(), key.c_str(), value, &small);
    }
  }
  const uint16_t valueLength = static_cast<uint16_t>(size % 300);
  const char* first = apps.empty() ? "App" : apps[0].c_str();
  WriteKeyData(f, first, "fuzz", data, valueLength);
  WriteKeyData(f, first, "fuzz", data, static_cast<uint16_t>(valueLength / 2));
  WriteKeyData(f, "NewApp", "k", data, static_cast<uint16_t>(size % 40));
  DeleteKey(f, first, "fuzz");
  if (apps.size() > 1) DeleteApp(f, apps[1].c_str());
  DeleteKey(f, "NewApp", "k");
  uint16_t tiny = 2;
  ListAppNames(f, list, &tiny);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  CheckProfileBytes(data, size);

  const std::string path = FuzzPath();
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  if (size != 0) std::fwrite(data, 1, size, out);
  std::fclose(out);

  HostOpenOptions options;
  HostOpenResult opened = HostOpen(path.c_str(), options);
  if (opened.error == HOST_OK) {
    FileImage image;
    StoreState& st = Store();
    FileImage* saved = st.current;
    const uint32_t savedOptions = st.optionWord;
    st.current = &image;
    st.optionWord = 0;  // no write-through: the target tests logic, not the disk
    if (LoadFileImage(opened.handle, image) == PRF_OK) RunOperations(opened.handle, data, size);
    HostClose(opened.handle);
    ReleaseFileImage(image);
    st.current = saved;
    st.optionWord = savedOptions;
    std::vector<uint8_t> after = ReadBack(path);
    if (!after.empty()) CheckProfileBytes(after.data(), after.size());
  }
  std::remove(path.c_str());
  return 0;
}
