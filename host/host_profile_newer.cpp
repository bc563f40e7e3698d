#include "host/host_profile_newer.h"

#include <cstring>

#include "format/le_bytes.h"
#include "format/newer_records.h"

namespace profkit {

// The format's limits are the ones the services keep (a name of at most 65534 bytes, a value
// of at most 65535), so the decoders' length checks are the reader's.
static_assert(NEWER_MAX_NAME == HOST_PROFILE_MAX_NAME && NEWER_MAX_VALUE == HOST_PROFILE_MAX_VALUE);

namespace {

// The name of length n (without NUL) at pos, whose NUL the decoder has seen inside the
// file: the bytes before its first NUL, which must not be empty.
bool ReadNewerName(const uint8_t* in, size_t pos, uint32_t n, std::string* name) {
  const char* text = reinterpret_cast<const char*>(in + pos);
  size_t length = strnlen(text, n);
  if (length == 0) return false;
  name->assign(text, length);
  return true;
}

}  // namespace

HostProfileStatus DecodeNewerProfile(const uint8_t* in, size_t size, HostProfileData* data) {
  data->apps.clear();
  if (!HasNewerMagic(in, size)) return HostProfileStatus::kBadFormat;
  size_t p = 4;
  while (p < size) {
    const NewerTag tag = PeekNewerTag(in, size, p, nullptr);
    if (tag == NewerTag::kApp) {
      NewerApp record;
      HostProfileApp& app = data->apps.emplace_back();
      if (DecodeNewerApp(in, size, p, &record) != NewerFault::kNone ||
          !ReadNewerName(in, record.nameStart, record.nameLength, &app.name)) {
        return HostProfileStatus::kBadFormat;
      }
      p += record.size;
    } else if (tag == NewerTag::kKey && !data->apps.empty()) {
      NewerKey record;
      HostProfileKey& key = data->apps.back().keys.emplace_back();
      if (DecodeNewerKey(in, size, p, &record) != NewerFault::kNone ||
          !ReadNewerName(in, record.nameStart, record.nameLength, &key.name)) {
        return HostProfileStatus::kBadFormat;
      }
      // A key without value bytes (no-data not 0) has an empty value.
      if (record.hasValue) {
        key.value.assign(in + record.valueStart, in + record.valueStart + record.valueLength);
      }
      p += record.size;
    } else {
      return HostProfileStatus::kBadFormat;
    }
  }
  return HostProfileStatus::kOk;
}

HostProfileStatus EncodeNewerProfile(const HostProfileData& data, HostBlock* out) {
  uint64_t total = 4;
  for (const auto& app : data.apps) {
    total += NEWER_APPN_FIXED + app.name.size() + 1;
    for (const auto& key : app.keys) {
      total += NEWER_KEYV_FIXED + key.name.size() + 1 + key.value.size();
    }
  }
  if (total > HOST_PROFILE_MAX_FILE) return HostProfileStatus::kTooLarge;
  if (!HostResizeBlock(*out, static_cast<size_t>(total))) return HostProfileStatus::kNoMemory;
  uint8_t* p = out->data();
  std::memset(p, 0, out->size());
  PutU32(p, NEWER_MAGIC);
  size_t c = 4;
  for (const auto& app : data.apps) {
    EncodeNewerApp(p + c, static_cast<uint32_t>(app.name.size()));
    std::memcpy(p + c + NEWER_APPN_FIXED, app.name.data(), app.name.size());
    c += NEWER_APPN_FIXED + app.name.size() + 1;
    for (const auto& key : app.keys) {
      EncodeNewerKey(p + c, static_cast<uint32_t>(key.name.size()),
                     static_cast<uint32_t>(key.value.size()), true);
      std::memcpy(p + c + NEWER_KEYV_FIXED, key.name.data(), key.name.size());
      c += NEWER_KEYV_FIXED + key.name.size() + 1;
      if (!key.value.empty()) std::memcpy(p + c, key.value.data(), key.value.size());
      c += key.value.size();
    }
  }
  return HostProfileStatus::kOk;
}

}  // namespace profkit
