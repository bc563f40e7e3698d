#include "profgen/profile_state.h"

#include <cstring>
#include <string>
#include <string_view>

#include "format/newer_records.h"
#include "host/host_file.h"
#include "profile/service/profile_service.h"

namespace profkit {

namespace {

constexpr const char* kStampApp = "VX_INFO";
constexpr const char* kStampKey = "Version";
constexpr uint32_t kStampBuffer = 60;

// True when the file starts with the newer format's magic.
bool StartsWithNewerMagic(const char* path) {
  // A pipe's open would wait for a writer; a device holds no profile either way.
  if (HostIsSpecialFile(path)) return false;
  const HostOpenResult opened = HostOpenToRead(path);
  if (opened.error != HOST_OK) return false;
  uint8_t magic[4] = {};
  uint32_t got = 0;
  const bool read = HostReadAt(opened.handle, 0, magic, sizeof magic, &got) == HOST_OK;
  HostClose(opened.handle);
  return read && HasNewerMagic(magic, got);
}

}  // namespace

uint16_t StateOfStamp(const char* value, uint32_t n) {
  const std::string_view stamp(value, ::strnlen(value, n));
  if (n == 0 || stamp == "1.1") return PROFILE_STATE_OLD_PROGRAM_LIST;
  if (stamp == "1.2" || stamp == "1.3") return PROFILE_STATE_INTERMEDIATE;
  return PROFILE_STATE_CURRENT;
}

uint16_t ClassifyProfile(const char* path, uint32_t* handle, std::string* reason) {
  *handle = 0;
  std::string unused;
  if (reason == nullptr) reason = &unused;
  uint32_t attributes = 0;
  const HostError query = HostQueryAttributes(path, &attributes);
  if (query != HOST_OK && query != HOST_FILE_NOT_FOUND) return PROFILE_STATE_UNUSABLE;

  const uint32_t h = OpenProfile(0, path);
  if (h == 0) {
    if (query == HOST_OK && StartsWithNewerMagic(path)) {
      *reason = std::string(path) +
                ": in the newer record-tagged format, not the classic one; convert it with "
                "prfdown first";
    }
    return PROFILE_STATE_UNUSABLE;
  }
  *handle = h;
  // An empty file with no journal is taken as missing by the open (profile_open.h): the
  // run treats it as the new file it was meant to be.
  const bool created = query == HOST_FILE_NOT_FOUND || LastOpenCreated();
  if (!created) {
    // The allocator trusts the free list and the record sizes: writing into a damaged
    // profile could overwrite values still in use, so it is left untouched.
    CheckReport report;
    if (CheckOpenProfile(h, &report) && !report.sound()) {
      if (!report.readable) {
        *reason = std::string(path) + ": not a profile: shorter than the 20-byte header";
      } else {
        const size_t n = report.problems.size();
        *reason = std::string(path) + ": damaged profile, left untouched (" + std::to_string(n) +
                  (n == 1 ? " problem" : " problems") + ", first at offset " +
                  std::to_string(report.problems[0].offset) + ": " + report.problems[0].message +
                  "); see prftool check";
      }
      return PROFILE_STATE_UNUSABLE;
    }
  }
  if (created) {
    // A new profile is filled with many small writes: while it is built they are not synced
    // one by one. The driver switches write-through on again before its final close.
    SetServiceOptions(SERVICE_OPTION_WRITE_THROUGH, 0);
    return PROFILE_STATE_NEW_FILE;
  }
  char value[kStampBuffer] = {};
  const uint32_t n = QueryProfileString(h, kStampApp, kStampKey, nullptr, value, kStampBuffer);
  return StateOfStamp(value, n);
}

}  // namespace profkit
