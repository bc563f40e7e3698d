#include "host/host_profile_newer.h"

#include <cstring>

#include "host/host_profile_bytes.h"

namespace {

constexpr uint64_t kAppFixed = 20;  // bytes before the name
constexpr uint64_t kKeyFixed = 28;

// The name of length n (without NUL) at pos, whose NUL must lie inside the file as well.
bool ReadNewerName(const uint8_t* in, size_t size, uint64_t pos, uint32_t n, std::string* name) {
  if (n > HOST_PROFILE_MAX_NAME || pos > size || size - pos < static_cast<uint64_t>(n) + 1) {
    return false;
  }
  const char* text = reinterpret_cast<const char*>(in + pos);
  size_t length = strnlen(text, n);
  if (length == 0) return false;
  name->assign(text, length);
  return true;
}

}  // namespace

bool HasNewerProfileMagic(const uint8_t* in, size_t size) {
  uint32_t magic = 0;
  return ReadProfileU32(in, size, 0, &magic) && magic == HOST_NEWER_MAGIC;
}

HostProfileStatus DecodeNewerProfile(const uint8_t* in, size_t size, HostProfileData* data) {
  data->apps.clear();
  if (!HasNewerProfileMagic(in, size)) return HostProfileStatus::kBadFormat;
  uint64_t p = 4;
  while (p < size) {
    uint32_t tag = 0;
    if (!ReadProfileU32(in, size, p, &tag)) return HostProfileStatus::kBadFormat;
    if (tag == HOST_NEWER_TAG_APPN) {
      uint32_t n = 0;
      if (!ReadProfileU32(in, size, p + 16, &n)) return HostProfileStatus::kBadFormat;
      HostProfileApp& app = data->apps.emplace_back();
      if (!ReadNewerName(in, size, p + kAppFixed, n, &app.name)) {
        return HostProfileStatus::kBadFormat;
      }
      p += kAppFixed + n + 1;
    } else if (tag == HOST_NEWER_TAG_KEYV) {
      uint32_t v = 0, noData = 0, k = 0;
      if (data->apps.empty() || !ReadProfileU32(in, size, p + 12, &v) ||
          !ReadProfileU32(in, size, p + 16, &noData) || !ReadProfileU32(in, size, p + 24, &k)) {
        return HostProfileStatus::kBadFormat;
      }
      HostProfileKey& key = data->apps.back().keys.emplace_back();
      if (!ReadNewerName(in, size, p + kKeyFixed, k, &key.name)) {
        return HostProfileStatus::kBadFormat;
      }
      p += kKeyFixed + k + 1;
      if (noData == 0) {
        if (v > HOST_PROFILE_MAX_VALUE || size - p < v) return HostProfileStatus::kBadFormat;
        key.value.assign(in + p, in + p + v);
        p += v;
      }
    } else {
      return HostProfileStatus::kBadFormat;
    }
  }
  return HostProfileStatus::kOk;
}

HostProfileStatus EncodeNewerProfile(const HostProfileData& data, HostBlock* out) {
  uint64_t total = 4;
  for (const auto& app : data.apps) {
    total += kAppFixed + app.name.size() + 1;
    for (const auto& key : app.keys) total += kKeyFixed + key.name.size() + 1 + key.value.size();
  }
  if (total > HOST_PROFILE_MAX_FILE) return HostProfileStatus::kTooLarge;
  if (!HostResizeBlock(*out, static_cast<size_t>(total))) return HostProfileStatus::kNoMemory;
  uint8_t* p = out->data();
  std::memset(p, 0, out->size());
  PutProfileU32(p, HOST_NEWER_MAGIC);
  size_t c = 4;
  for (const auto& app : data.apps) {
    PutProfileU32(p + c, HOST_NEWER_TAG_APPN);
    PutProfileU32(p + c + 16, static_cast<uint32_t>(app.name.size()));
    std::memcpy(p + c + kAppFixed, app.name.data(), app.name.size());
    c += kAppFixed + app.name.size() + 1;
    for (const auto& key : app.keys) {
      PutProfileU32(p + c, HOST_NEWER_TAG_KEYV);
      PutProfileU32(p + c + 12, static_cast<uint32_t>(key.value.size()));
      PutProfileU32(p + c + 24, static_cast<uint32_t>(key.name.size()));
      std::memcpy(p + c + kKeyFixed, key.name.data(), key.name.size());
      c += kKeyFixed + key.name.size() + 1;
      if (!key.value.empty()) std::memcpy(p + c, key.value.data(), key.value.size());
      c += key.value.size();
    }
  }
  return HostProfileStatus::kOk;
}
