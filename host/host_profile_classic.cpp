/*
 * Converts a classic profile between its file image and HostProfileData, entirely in memory.
 * Decoding walks the application chain and, inside the callback for each application, that
 * application's key chain, with one byte counter shared by both levels. Encoding goes over the
 * data twice, first to add up the size and then to place records at a running offset, so both
 * passes must count the same bytes.
 */
#include "host/host_profile_classic.h"

#include <cstring>

#include "format/classic_records.h"
#include "format/classic_walk.h"

namespace profkit {

namespace {

// Reads the file with one budget: every record, name and value it reaches spends its bytes,
// and more than the file holds means overlap or a lie (or a loop, which the chain walker
// stops first). The budget bounds what one file can make the reader copy.
struct ClassicReader {
  const uint8_t* in;
  size_t size;
  ClassicImage image;
  uint64_t spent = PROFILE_HEADER_SIZE;

  // The charge is added before the test, so once the sum passes size it stays above it and later
  // calls fail too. With size 100 and 90 spent, 10 more bytes pass and 11 do not.
  bool Spend(uint64_t bytes) {
    spent += bytes;
    return spent <= size;
  }
  bool Name(uint32_t offset, uint16_t length, std::string* name) {
    if (length == 0 || !image.Inside(offset, length) || !Spend(length)) return false;
    const char* text = reinterpret_cast<const char*>(in + offset);
    // The stored length may cover a NUL and bytes after it: a length of 6 over "ab", a NUL and
    // three more bytes gives "ab", though all 6 were charged. The Inside check has to come first,
    // since strnlen may read the full length.
    size_t n = strnlen(text, length);
    if (n == 0 || n > HOST_PROFILE_MAX_NAME) return false;
    name->assign(text, n);
    return true;
  }
  bool Key(const uint8_t* record, HostProfileApp* app) {
    const KeyRecord key = DecodeKeyRecord(record);
    if (!Spend(KEY_RECORD_SIZE)) return false;
    HostProfileKey& k = app->keys.emplace_back();
    if (!Name(key.nameOffset, key.nameLength, &k.name)) return false;
    // With length 0 the data offset is not looked at, and the value stays empty.
    if (key.dataLength != 0) {
      if (!image.Inside(key.dataOffset, key.dataLength) || !Spend(key.dataLength)) return false;
      k.value.assign(in + key.dataOffset, in + key.dataOffset + key.dataLength);
    }
    return true;
  }
  bool App(uint32_t at, const uint8_t* record, HostProfileData* data) {
    const AppRecord app = DecodeAppRecord(record);
    if (!Spend(APP_RECORD_SIZE)) return false;
    // The key callback below holds out by reference; this works because Key appends to out.keys
    // and not to data->apps, whose growth could move out.
    HostProfileApp& out = data->apps.emplace_back();
    if (!Name(app.nameOffset, app.nameLength, &out.name)) return false;
    const ChainStop keys =
        WalkClassicChain(image, app.firstKey, at + APP_FIRST_KEY, KEY_RECORD_SIZE,
                         [&](uint32_t, uint32_t, const uint8_t* key) { return Key(key, &out); });
    return keys.end == ChainEnd::kEnd;
  }
};

}  // namespace

HostProfileStatus DecodeClassicProfile(const uint8_t* in, size_t size, HostProfileData* data) {
  data->apps.clear();
  if (size < PROFILE_HEADER_SIZE) return HostProfileStatus::kBadFormat;
  ClassicReader r{in, size, {}};
  r.image.bytes = in;
  r.image.limit = size;
  const ChainStop apps = WalkClassicChain(
      r.image, DecodeProfileHeader(in).firstApp, HEADER_FIRST_APP, APP_RECORD_SIZE,
      [&](uint32_t at, uint32_t, const uint8_t* app) { return r.App(at, app, data); });
  return apps.end == ChainEnd::kEnd ? HostProfileStatus::kOk : HostProfileStatus::kBadFormat;
}

HostProfileStatus EncodeClassicProfile(const HostProfileData& data, HostBlock* out) {
  uint64_t total = PROFILE_HEADER_SIZE;
  for (const auto& app : data.apps) {
    total += APP_RECORD_SIZE + app.name.size() + 1;
    for (const auto& key : app.keys)
      total += KEY_RECORD_SIZE + key.name.size() + 1 + key.value.size();
  }
  if (total > HOST_PROFILE_MAX_FILE) return HostProfileStatus::kTooLarge;
  if (!HostResizeBlock(*out, static_cast<size_t>(total))) return HostProfileStatus::kNoMemory;
  uint8_t* p = out->data();
  // The NUL after each name comes from this fill; the copies below write only the name's own
  // bytes.
  std::memset(p, 0, out->size());

  ProfileHeader header;  // freeBytes and firstFree 0: a file laid out afresh has no free list
  header.firstApp = data.apps.empty() ? 0 : PROFILE_HEADER_SIZE;
  header.fileEnd = static_cast<uint32_t>(total);
  EncodeProfileHeader(header, p);
  uint32_t c = PROFILE_HEADER_SIZE;
  for (size_t a = 0; a < data.apps.size(); ++a) {
    const HostProfileApp& app = data.apps[a];
    const uint32_t at = c;
    AppRecord record;
    // The stored length counts the NUL, so a name at the 65534-byte limit gives 65535, the most a
    // 16-bit field can hold.
    record.nameCapacity = record.nameLength = static_cast<uint16_t>(app.name.size() + 1);
    record.nameOffset = at + APP_RECORD_SIZE;
    std::memcpy(p + record.nameOffset, app.name.data(), app.name.size());
    c = record.nameOffset + record.nameLength;
    if (!app.keys.empty()) record.firstKey = c;
    for (size_t k = 0; k < app.keys.size(); ++k) {
      const HostProfileKey& key = app.keys[k];
      const uint32_t keyAt = c;
      KeyRecord keyRecord;
      keyRecord.nameCapacity = keyRecord.nameLength = static_cast<uint16_t>(key.name.size() + 1);
      keyRecord.nameOffset = keyAt + KEY_RECORD_SIZE;
      std::memcpy(p + keyRecord.nameOffset, key.name.data(), key.name.size());
      c = keyRecord.nameOffset + keyRecord.nameLength;
      if (!key.value.empty()) {  // an empty value has no block: dataOffset 0
        keyRecord.dataCapacity = keyRecord.dataLength = static_cast<uint16_t>(key.value.size());
        keyRecord.dataOffset = c;
        std::memcpy(p + c, key.value.data(), key.value.size());
        c += keyRecord.dataLength;
      }
      if (k + 1 < app.keys.size()) keyRecord.nextKey = c;
      EncodeKeyRecord(keyRecord, p + keyAt);
    }
    // c now lies past this application's last key, where the next application starts. Only here is
    // nextApp known, which is why the record is encoded last, at the position saved in at.
    if (a + 1 < data.apps.size()) record.nextApp = c;
    EncodeAppRecord(record, p + at);
  }
  return HostProfileStatus::kOk;
}

}  // namespace profkit
