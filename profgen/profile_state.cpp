#include "profgen/profile_state.h"

#include <cstring>
#include <string_view>

#include "host/host_file.h"
#include "profile/service/profile_service.h"

namespace {

constexpr const char* kStampApp = "VX_INFO";
constexpr const char* kStampKey = "Version";
constexpr uint32_t kStampBuffer = 60;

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
  if (h == 0) return PROFILE_STATE_UNUSABLE;
  *handle = h;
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
