#include "profgen/profile_state.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/host_file.h"
#include "profile/service/profile_service.h"

namespace {

constexpr const char* kStampApp = "VX_INFO";
constexpr const char* kStampKey = "Version";
constexpr uint32_t kStampBuffer = 60;

// True when the file starts with the newer format's magic 0xAABBCCDD (bytes DD CC BB AA).
bool StartsWithNewerMagic(const char* path) {
  HostOpenOptions options;
  options.access = HostAccess::kReadOnly;
  options.denyWrite = false;
  const HostOpenResult opened = HostOpen(path, options);
  if (opened.error != HOST_OK) return false;
  uint8_t magic[4] = {};
  uint32_t got = 0;
  const bool read = HostReadAt(opened.handle, 0, magic, sizeof magic, &got) == HOST_OK;
  HostClose(opened.handle);
  return read && got == 4 && magic[0] == 0xDD && magic[1] == 0xCC && magic[2] == 0xBB &&
         magic[3] == 0xAA;
}

}  // namespace

uint16_t StateOfStamp(const char* value, uint32_t n) {
  const std::string_view stamp(value, ::strnlen(value, n));
  if (n == 0 || stamp == "1.1") return PROFILE_STATE_OLD_PROGRAM_LIST;
  if (stamp == "1.2" || stamp == "1.3") return PROFILE_STATE_INTERMEDIATE;
  return PROFILE_STATE_CURRENT;
}

uint16_t ClassifyProfile(const char* path, uint32_t* handle) {
  *handle = 0;
  uint32_t attributes = 0;
  const HostError query = HostQueryAttributes(path, &attributes);
  if (query != HOST_OK && query != HOST_FILE_NOT_FOUND) return PROFILE_STATE_UNUSABLE;

  const uint32_t h = OpenProfile(0, path);
  if (h == 0) {
    if (query == HOST_OK && StartsWithNewerMagic(path)) {
      std::fprintf(stderr,
                   "profgen: %s: in the newer record-tagged format, not the classic one; "
                   "convert it with prfdown first\n",
                   path);
    }
    return PROFILE_STATE_UNUSABLE;
  }
  *handle = h;
  if (query == HOST_OK) {
    // The allocator trusts the free list and the record sizes: writing into a damaged
    // profile could overwrite values still in use, so it is left untouched.
    CheckReport report;
    if (CheckOpenProfile(h, &report) && !report.sound()) {
      if (!report.readable) {
        std::fprintf(stderr, "profgen: %s: not a profile: shorter than the 20-byte header\n", path);
      } else {
        std::fprintf(stderr,
                     "profgen: %s: damaged profile, left untouched (%zu %s, first at offset "
                     "%u: %s); see prftool check\n",
                     path, report.problems.size(),
                     report.problems.size() == 1 ? "problem" : "problems",
                     report.problems[0].offset, report.problems[0].message.c_str());
      }
      return PROFILE_STATE_UNUSABLE;
    }
  }
  if (query == HOST_FILE_NOT_FOUND) {
    // A new profile is filled with many small writes: while it is built they are not synced
    // one by one. The driver switches write-through on again before its final close.
    SetServiceOptions(SERVICE_OPTION_WRITE_THROUGH, 0);
    return PROFILE_STATE_NEW_FILE;
  }
  char value[kStampBuffer] = {};
  const uint32_t n = QueryProfileString(h, kStampApp, kStampKey, nullptr, value, kStampBuffer);
  return StateOfStamp(value, n);
}
