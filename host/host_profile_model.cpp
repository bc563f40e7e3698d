/*
 * Looks up, lists and edits the applications and keys of a profile held in memory. Lookups scan in
 * order and compare names byte for byte, case included. The size and copy functions count names
 * the same way, so a caller can size a buffer with one and fill it with the other.
 */
#include "host/host_profile_model.h"

#include <cstring>

namespace profkit {

namespace {

template <typename Name>
uint32_t CopyNameList(const std::vector<Name>& items, uint8_t* out, uint32_t capacity) {
  // Invariant: one byte stays free for the final NUL.
  uint32_t used = 0;
  for (const auto& item : items) {
    uint64_t need = static_cast<uint64_t>(item.name.size()) + 1;
    // Stops at the first name that does not fit; a shorter one after it is not tried. For "ab" and
    // "cde" with capacity 7, the first takes 3 bytes, the second would reach 7, above 6, and 4
    // bytes are returned. Capacity 0 would wrap in the subtraction.
    if (used + need > capacity - 1) break;
    std::memcpy(out + used, item.name.data(), item.name.size());
    out[used + item.name.size()] = 0;
    used += static_cast<uint32_t>(need);
  }
  out[used] = 0;
  return used + 1;
}

template <typename Name>
uint64_t NameListSize(const std::vector<Name>& items) {
  uint64_t size = 1;
  for (const auto& item : items) size += item.name.size() + 1;
  return size;
}

}  // namespace

bool IsProfileName(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  return std::strlen(name) <= HOST_PROFILE_MAX_NAME;
}

// The pointer refers into data.apps and holds only until that vector grows or loses elements.
HostProfileApp* FindProfileApp(HostProfileData& data, const char* name) {
  for (auto& app : data.apps) {
    if (app.name == name) return &app;
  }
  return nullptr;
}

const HostProfileApp* FindProfileApp(const HostProfileData& data, const char* name) {
  return FindProfileApp(const_cast<HostProfileData&>(data), name);
}

const HostProfileKey* FindProfileKey(const HostProfileApp& app, const char* name) {
  for (const auto& key : app.keys) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

uint64_t ProfileAppListSize(const HostProfileData& data) {
  return NameListSize(data.apps);
}
uint64_t ProfileKeyListSize(const HostProfileApp& app) {
  return NameListSize(app.keys);
}

uint32_t CopyProfileAppList(const HostProfileData& data, uint8_t* out, uint32_t capacity) {
  return CopyNameList(data.apps, out, capacity);
}

uint32_t CopyProfileKeyList(const HostProfileApp& app, uint8_t* out, uint32_t capacity) {
  return CopyNameList(app.keys, out, capacity);
}

bool SetProfileValue(HostProfileData& data, const char* app, const char* key, const uint8_t* value,
                     uint32_t length) {
  HostProfileApp* found = FindProfileApp(data, app);
  if (key == nullptr) {
    if (found == nullptr) return false;
    data.apps.erase(data.apps.begin() + (found - data.apps.data()));
    return true;
  }
  if (value == nullptr) {
    if (found == nullptr) return false;
    // Only the first key of that name goes; a duplicate further on is what the next lookup finds.
    for (size_t i = 0; i < found->keys.size(); ++i) {
      if (found->keys[i].name == key) {
        found->keys.erase(found->keys.begin() + static_cast<ptrdiff_t>(i));
        return true;
      }
    }
    return false;
  }
  // A value that is not null but has length 0 is stored as an empty value, not taken as a delete.
  if (found == nullptr) {
    data.apps.push_back(HostProfileApp{app, {}});
    found = &data.apps.back();
  }
  for (auto& k : found->keys) {
    if (k.name != key) continue;
    k.value.assign(value, value + length);
    return true;
  }
  found->keys.push_back(HostProfileKey{key, std::vector<uint8_t>(value, value + length)});
  return true;
}

}  // namespace profkit
