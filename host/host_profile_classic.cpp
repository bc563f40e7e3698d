#include "host/host_profile_classic.h"

#include <cstring>

#include "host/host_profile_bytes.h"

namespace {

constexpr size_t kAppRecordSize = 20;
constexpr size_t kKeyRecordSize = 24;

// Walks the file with one budget: every record, name and value it reaches spends its bytes,
// and more than the file holds means overlap, a loop, or a lie.
struct ClassicReader {
  const uint8_t* in;
  size_t size;
  uint64_t spent = HOST_CLASSIC_HEADER_SIZE;

  bool Spend(uint64_t bytes) {
    spent += bytes;
    return spent <= size;
  }
  // A block of length bytes at offset lies outside the header and inside the file.
  bool Inside(uint32_t offset, uint64_t length) const {
    return offset >= HOST_CLASSIC_HEADER_SIZE && offset <= size && size - offset >= length;
  }
  bool Name(uint32_t offset, uint16_t length, std::string* name) {
    if (length == 0 || !Inside(offset, length) || !Spend(length)) return false;
    const char* text = reinterpret_cast<const char*>(in + offset);
    size_t n = strnlen(text, length);
    if (n == 0 || n > HOST_PROFILE_MAX_NAME) return false;
    name->assign(text, n);
    return true;
  }
};

}  // namespace

HostProfileStatus DecodeClassicProfile(const uint8_t* in, size_t size, HostProfileData* data) {
  data->apps.clear();
  ClassicReader r{in, size};
  uint32_t app = 0;
  if (size < HOST_CLASSIC_HEADER_SIZE || !ReadProfileU32(in, size, 4, &app)) {
    return HostProfileStatus::kBadFormat;
  }
  while (app != 0) {
    uint32_t nextApp = 0, firstKey = 0, nameOffset = 0;
    uint16_t nameLength = 0;
    if (!r.Inside(app, kAppRecordSize) || !r.Spend(kAppRecordSize)) {
      return HostProfileStatus::kBadFormat;
    }
    ReadProfileU32(in, size, app + 0, &nextApp);
    ReadProfileU32(in, size, app + 4, &firstKey);
    ReadProfileU16(in, size, app + 14, &nameLength);
    ReadProfileU32(in, size, app + 16, &nameOffset);
    HostProfileApp& out = data->apps.emplace_back();
    if (!r.Name(nameOffset, nameLength, &out.name)) return HostProfileStatus::kBadFormat;

    for (uint32_t key = firstKey; key != 0;) {
      uint32_t nextKey = 0, keyNameOffset = 0, dataOffset = 0;
      uint16_t keyNameLength = 0, dataLength = 0;
      if (!r.Inside(key, kKeyRecordSize) || !r.Spend(kKeyRecordSize)) {
        return HostProfileStatus::kBadFormat;
      }
      ReadProfileU32(in, size, key + 0, &nextKey);
      ReadProfileU16(in, size, key + 10, &keyNameLength);
      ReadProfileU32(in, size, key + 12, &keyNameOffset);
      ReadProfileU16(in, size, key + 18, &dataLength);
      ReadProfileU32(in, size, key + 20, &dataOffset);
      HostProfileKey& k = out.keys.emplace_back();
      if (!r.Name(keyNameOffset, keyNameLength, &k.name)) return HostProfileStatus::kBadFormat;
      if (dataLength != 0) {
        if (!r.Inside(dataOffset, dataLength) || !r.Spend(dataLength)) {
          return HostProfileStatus::kBadFormat;
        }
        k.value.assign(in + dataOffset, in + dataOffset + dataLength);
      }
      key = nextKey;
    }
    app = nextApp;
  }
  return HostProfileStatus::kOk;
}

HostProfileStatus EncodeClassicProfile(const HostProfileData& data, HostBlock* out) {
  uint64_t total = HOST_CLASSIC_HEADER_SIZE;
  for (const auto& app : data.apps) {
    total += kAppRecordSize + app.name.size() + 1;
    for (const auto& key : app.keys)
      total += kKeyRecordSize + key.name.size() + 1 + key.value.size();
  }
  if (total > HOST_PROFILE_MAX_FILE) return HostProfileStatus::kTooLarge;
  if (!HostResizeBlock(*out, static_cast<size_t>(total))) return HostProfileStatus::kNoMemory;
  uint8_t* p = out->data();
  std::memset(p, 0, out->size());

  PutProfileU32(p + 0, 0xFFFFFFFFu);
  PutProfileU32(p + 4, data.apps.empty() ? 0 : HOST_CLASSIC_HEADER_SIZE);
  PutProfileU32(p + 8, static_cast<uint32_t>(total));
  // freeBytes and firstFree stay 0: a file laid out afresh has no free list.
  uint32_t c = HOST_CLASSIC_HEADER_SIZE;
  for (size_t a = 0; a < data.apps.size(); ++a) {
    const HostProfileApp& app = data.apps[a];
    const uint32_t record = c;
    const auto nameLength = static_cast<uint16_t>(app.name.size() + 1);
    PutProfileU16(p + record + 12, nameLength);
    PutProfileU16(p + record + 14, nameLength);
    PutProfileU32(p + record + 16, record + kAppRecordSize);
    std::memcpy(p + record + kAppRecordSize, app.name.data(), app.name.size());
    c = record + kAppRecordSize + nameLength;
    if (!app.keys.empty()) PutProfileU32(p + record + 4, c);
    for (size_t k = 0; k < app.keys.size(); ++k) {
      const HostProfileKey& key = app.keys[k];
      const uint32_t keyRecord = c;
      const auto keyNameLength = static_cast<uint16_t>(key.name.size() + 1);
      const auto dataLength = static_cast<uint16_t>(key.value.size());
      PutProfileU16(p + keyRecord + 8, keyNameLength);
      PutProfileU16(p + keyRecord + 10, keyNameLength);
      PutProfileU32(p + keyRecord + 12, keyRecord + kKeyRecordSize);
      std::memcpy(p + keyRecord + kKeyRecordSize, key.name.data(), key.name.size());
      c = keyRecord + kKeyRecordSize + keyNameLength;
      if (dataLength != 0) {
        PutProfileU16(p + keyRecord + 16, dataLength);
        PutProfileU16(p + keyRecord + 18, dataLength);
        PutProfileU32(p + keyRecord + 20, c);
        std::memcpy(p + c, key.value.data(), dataLength);
        c += dataLength;
      }
      if (k + 1 < app.keys.size()) PutProfileU32(p + keyRecord + 0, c);
    }
    if (a + 1 < data.apps.size()) PutProfileU32(p + record + 0, c);
  }
  return HostProfileStatus::kOk;
}
