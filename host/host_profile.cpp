// The host's profile services: the handle table over memory copies of profile files, and
// the two profiles named by the host settings. See host_profile.h for the contract.
#include "host/host_profile.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "host/host_env.h"
#include "host/host_file.h"
#include "host/host_profile_file.h"
#include "host/host_profile_model.h"

namespace profkit {

namespace {

constexpr uint16_t kNewerFormatLevel = 0x140A;  // 20.10: from here on the newer format

struct OpenEntry {
  uint32_t references = 0;  // 0: the slot is free
  HeldProfileFile file;
  HostProfileData data;
  bool changed = false;
};

// One lock over every call: the table, the memory copies and the files behind them. Both
// are never destroyed: a detached host thread (a windowed program's worker) may still be
// in a call while the process runs its static destructors.
std::mutex& Lock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// Slot i holds handle i + 1. REQUIRES: lock held.
std::vector<OpenEntry>& Table() {
  static auto* table = new std::vector<OpenEntry>;
  return *table;
}

thread_local HostProfileStatus lastStatus = HostProfileStatus::kOk;
thread_local uint16_t lastFileError = 0;
thread_local bool lastReplaced = false;

bool Fail(HostProfileStatus status, uint16_t fileError = 0) {
  lastStatus = status;
  lastFileError = status == HostProfileStatus::kFileError ? fileError : 0;
  lastReplaced = false;
  return false;
}

bool Succeed() {
  lastStatus = HostProfileStatus::kOk;
  lastFileError = 0;
  lastReplaced = false;
  return true;
}

bool FailWith(const ProfileFileResult& result) {
  Fail(result.status, result.fileError);
  lastReplaced = result.replaced;
  return false;
}

OpenEntry* Lookup(HostProfile profile) {
  auto& table = Table();
  if (profile == 0 || profile > table.size()) return nullptr;
  OpenEntry& entry = table[profile - 1];
  return entry.references == 0 ? nullptr : &entry;
}

OpenEntry* LookupFile(dev_t device, ino_t inode) {
  for (auto& entry : Table()) {
    if (entry.references != 0 && entry.file.device == device && entry.file.inode == inode) {
      return &entry;
    }
  }
  return nullptr;
}

// The open entry that holds the file path names (this process has it open), or null;
// *resolved receives the path as ResolveProfilePath resolves it.
OpenEntry* OpenEntryOfFile(const char* path, std::string* resolved) {
  dev_t device = 0;
  ino_t inode = 0;
  if (!ResolveProfilePath(path, resolved, &device, &inode)) return nullptr;
  return LookupFile(device, inode);
}

bool WriteNewerFormat() {
  return HostVersion() >= kNewerFormatLevel;
}

// The file of HOST_PROFILE_SYSTEM or HOST_PROFILE_USER; null when the setting is unset.
const char* NamedProfilePath(HostProfile profile) {
  const char* path =
      std::getenv(profile == HOST_PROFILE_SYSTEM ? "ZEL_SYSTEM_PROFILE" : "ZEL_USER_PROFILE");
  return path != nullptr && path[0] != '\0' ? path : nullptr;
}

bool IsNamedProfile(HostProfile profile) {
  return profile == HOST_PROFILE_SYSTEM || profile == HOST_PROFILE_USER;
}

// Runs a query on the profile's data: an open entry's memory copy, or for the two named
// profiles their file as it is now (the memory copy, when this process holds it open).
template <typename Query>
bool WithProfileForQuery(HostProfile profile, Query query) {
  if (!IsNamedProfile(profile)) {
    OpenEntry* entry = Lookup(profile);
    if (entry == nullptr) return Fail(HostProfileStatus::kInvalidHandle);
    return query(static_cast<const HostProfileData&>(entry->data));
  }
  const char* path = NamedProfilePath(profile);
  if (path == nullptr) return Fail(HostProfileStatus::kInvalidHandle);
  std::string resolved;
  if (OpenEntry* entry = OpenEntryOfFile(path, &resolved)) {
    return query(static_cast<const HostProfileData&>(entry->data));
  }
  HostProfileData data;
  ProfileFileResult read = PeekProfileFile(resolved.c_str(), &data);
  if (read.status != HostProfileStatus::kOk) return FailWith(read);
  return query(static_cast<const HostProfileData&>(data));
}

// Applies a checked change: to an open entry's memory copy, or to a named profile's file at
// once (read, change, write back while holding it).
bool ApplyChange(HostProfile profile, const char* app, const char* key, const uint8_t* value,
                 uint32_t length) {
  if (!IsNamedProfile(profile)) {
    OpenEntry* entry = Lookup(profile);
    if (entry == nullptr) return Fail(HostProfileStatus::kInvalidHandle);
    if (SetProfileValue(entry->data, app, key, value, length)) entry->changed = true;
    return Succeed();
  }
  const char* path = NamedProfilePath(profile);
  if (path == nullptr) return Fail(HostProfileStatus::kInvalidHandle);
  std::string resolved;
  if (OpenEntry* entry = OpenEntryOfFile(path, &resolved)) {
    if (SetProfileValue(entry->data, app, key, value, length)) entry->changed = true;
    return Succeed();
  }
  HeldProfileFile held;
  HostProfileData data;
  ProfileFileResult result = HoldProfileFile(path, &held, &data);
  if (result.status != HostProfileStatus::kOk) return FailWith(result);
  bool changed = SetProfileValue(data, app, key, value, length);
  if (changed) result = ReplaceProfileFile(held, data, WriteNewerFormat());
  ReleaseProfileFile(&held);
  // A delete of nothing leaves no file where there was none.
  if (!changed && held.created) HostDelete(held.path.c_str());
  return result.status == HostProfileStatus::kOk ? Succeed() : FailWith(result);
}

// Checks (app, key) for a query: app null asks for the application list, key null for the
// key list; a name given must be one the services accept.
bool CheckQueryNames(const char* app, const char* key) {
  if (app == nullptr) return true;
  return IsProfileName(app) && (key == nullptr || IsProfileName(key));
}

// The bytes asked for: a list (written into out, cut at capacity) or a value (found).
struct QueryTarget {
  const HostProfileApp* app = nullptr;
  const HostProfileKey* key = nullptr;
  bool isList = false;
};

bool FindTarget(const HostProfileData& data, const char* app, const char* key,
                QueryTarget* target) {
  if (app == nullptr) {
    target->isList = true;
    return true;
  }
  target->app = FindProfileApp(data, app);
  if (target->app == nullptr) return false;
  if (key == nullptr) {
    target->isList = true;
    return true;
  }
  target->key = FindProfileKey(*target->app, key);
  return target->key != nullptr;
}

uint64_t ListSize(const HostProfileData& data, const QueryTarget& target) {
  return target.app == nullptr ? ProfileAppListSize(data) : ProfileKeyListSize(*target.app);
}

uint32_t CopyList(const HostProfileData& data, const QueryTarget& target, uint8_t* out,
                  uint32_t capacity) {
  return target.app == nullptr ? CopyProfileAppList(data, out, capacity)
                               : CopyProfileKeyList(*target.app, out, capacity);
}

}  // namespace

HostProfileStatus HostProfileLastError() {
  return lastStatus;
}
uint16_t HostProfileLastFileError() {
  return lastFileError;
}
bool HostProfileLastReplaced() {
  return lastReplaced;
}

HostProfile HostOpenProfile(HostAnchor anchor, const char* path) {
  std::lock_guard<std::mutex> guard(Lock());
  if (anchor == 0 || path == nullptr || path[0] == '\0') {
    Fail(HostProfileStatus::kInvalidParameter);
    return 0;
  }
  std::string resolved;
  if (OpenEntry* entry = OpenEntryOfFile(path, &resolved)) {
    ++entry->references;
    Succeed();
    return static_cast<HostProfile>(entry - Table().data()) + 1;
  }
  OpenEntry fresh;
  ProfileFileResult result = HoldProfileFile(path, &fresh.file, &fresh.data);
  if (result.status != HostProfileStatus::kOk) {
    FailWith(result);
    return 0;
  }
  fresh.references = 1;
  fresh.changed = fresh.file.created;
  auto& table = Table();
  size_t slot = 0;
  while (slot < table.size() && table[slot].references != 0) ++slot;
  if (slot == table.size()) table.emplace_back();
  table[slot] = std::move(fresh);
  Succeed();
  return static_cast<HostProfile>(slot) + 1;
}

bool HostCloseProfile(HostProfile profile) {
  std::lock_guard<std::mutex> guard(Lock());
  OpenEntry* entry = IsNamedProfile(profile) ? nullptr : Lookup(profile);
  if (entry == nullptr) return Fail(HostProfileStatus::kInvalidHandle);
  if (--entry->references != 0) return Succeed();
  ProfileFileResult result;
  // A host of the newer format keeps its profiles in it: a classic file is written back in
  // the newer format even when nothing in it changed.
  const bool newer = WriteNewerFormat();
  if (entry->changed || (newer && entry->file.classic)) {
    result = ReplaceProfileFile(entry->file, entry->data, newer);
  }
  ReleaseProfileFile(&entry->file);
  *entry = OpenEntry{};
  return result.status == HostProfileStatus::kOk ? Succeed() : FailWith(result);
}

bool HostDiscardProfile(HostProfile profile) {
  std::lock_guard<std::mutex> guard(Lock());
  OpenEntry* entry = IsNamedProfile(profile) ? nullptr : Lookup(profile);
  if (entry == nullptr) return Fail(HostProfileStatus::kInvalidHandle);
  if (--entry->references != 0) return Succeed();
  const bool created = entry->file.created;
  const std::string path = entry->file.path;
  ReleaseProfileFile(&entry->file);
  if (created) (void)HostDelete(path.c_str());  // the path is as it was before the open
  *entry = OpenEntry{};
  return Succeed();
}

bool HostQueryProfileSize(HostProfile profile, const char* app, const char* key, uint32_t* size) {
  std::lock_guard<std::mutex> guard(Lock());
  if (size == nullptr) return Fail(HostProfileStatus::kInvalidParameter);
  *size = 0;
  if (!CheckQueryNames(app, key)) return Fail(HostProfileStatus::kInvalidParameter);
  return WithProfileForQuery(profile, [&](const HostProfileData& data) {
    QueryTarget target;
    if (!FindTarget(data, app, key, &target)) return Fail(HostProfileStatus::kNotFound);
    if (!target.isList) {
      *size = static_cast<uint32_t>(target.key->value.size());
      return Succeed();
    }
    uint64_t bytes = ListSize(data, target);
    if (bytes > UINT32_MAX) return Fail(HostProfileStatus::kTooLarge);
    *size = static_cast<uint32_t>(bytes);
    return Succeed();
  });
}

bool HostQueryProfileData(HostProfile profile, const char* app, const char* key, void* buffer,
                          uint32_t* length) {
  std::lock_guard<std::mutex> guard(Lock());
  if (length == nullptr) return Fail(HostProfileStatus::kInvalidParameter);
  const uint32_t capacity = *length;
  *length = 0;
  if ((buffer == nullptr && capacity != 0) || !CheckQueryNames(app, key)) {
    return Fail(HostProfileStatus::kInvalidParameter);
  }
  auto* out = static_cast<uint8_t*>(buffer);
  return WithProfileForQuery(profile, [&](const HostProfileData& data) {
    QueryTarget target;
    if (!FindTarget(data, app, key, &target)) return Fail(HostProfileStatus::kNotFound);
    if (target.isList) {
      if (capacity == 0) return Fail(HostProfileStatus::kBufferTooSmall);
      *length = CopyList(data, target, out, capacity);
      return Succeed();
    }
    const auto& value = target.key->value;
    if (value.size() > capacity) return Fail(HostProfileStatus::kBufferTooSmall);
    if (!value.empty()) std::memcpy(out, value.data(), value.size());
    *length = static_cast<uint32_t>(value.size());
    return Succeed();
  });
}

uint32_t HostQueryProfileString(HostProfile profile, const char* app, const char* key,
                                const char* defaultText, char* buffer, uint32_t size) {
  std::lock_guard<std::mutex> guard(Lock());
  if (buffer == nullptr || size == 0) {
    Fail(HostProfileStatus::kInvalidParameter);
    return 0;
  }
  buffer[0] = '\0';
  if (!CheckQueryNames(app, key)) {
    Fail(HostProfileStatus::kInvalidParameter);
    return 0;
  }
  uint32_t stored = 0;
  // text may be null when length is 0 (a value of no bytes).
  auto copyText = [&](const char* text, size_t length) {
    size_t n = length == 0 ? 0 : strnlen(text, length);
    if (n > size - 1) n = size - 1;
    if (n != 0) std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    stored = static_cast<uint32_t>(n) + 1;
  };
  bool found = WithProfileForQuery(profile, [&](const HostProfileData& data) {
    QueryTarget target;
    if (!FindTarget(data, app, key, &target)) return Fail(HostProfileStatus::kNotFound);
    if (target.isList) {
      stored = CopyList(data, target, reinterpret_cast<uint8_t*>(buffer), size);
    } else {
      const auto& value = target.key->value;
      copyText(reinterpret_cast<const char*>(value.data()), value.size());
    }
    return Succeed();
  });
  if (!found && lastStatus == HostProfileStatus::kNotFound && defaultText != nullptr) {
    copyText(defaultText, std::strlen(defaultText));
  }
  return stored;
}

bool HostWriteProfileData(HostProfile profile, const char* app, const char* key, const void* data,
                          uint32_t length) {
  std::lock_guard<std::mutex> guard(Lock());
  if (!IsProfileName(app) || (key != nullptr && !IsProfileName(key)) ||
      (key != nullptr && data != nullptr && length > HOST_PROFILE_MAX_VALUE)) {
    return Fail(HostProfileStatus::kInvalidParameter);
  }
  return ApplyChange(profile, app, key, static_cast<const uint8_t*>(data), data ? length : 0);
}

bool HostWriteProfileString(HostProfile profile, const char* app, const char* key,
                            const char* text) {
  uint64_t length = text == nullptr ? 0 : std::strlen(text) + 1;
  if (length > HOST_PROFILE_MAX_VALUE) {
    std::lock_guard<std::mutex> guard(Lock());
    return Fail(HostProfileStatus::kInvalidParameter);
  }
  return HostWriteProfileData(profile, app, key, text, static_cast<uint32_t>(length));
}

}  // namespace profkit
