#include "profile_image.h"

#include "format/classic_records.h"

namespace {

uint32_t Append(std::string* bytes, const std::string& block) {
  const auto at = static_cast<uint32_t>(bytes->size());
  bytes->append(block);
  return at;
}

std::string Encoded(const AppRecord& r) {
  std::string out(APP_RECORD_SIZE, '\0');
  EncodeAppRecord(r, reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

std::string Encoded(const KeyRecord& r) {
  std::string out(KEY_RECORD_SIZE, '\0');
  EncodeKeyRecord(r, reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

}  // namespace

uint32_t GetU32(const std::string& bytes, uint32_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes.at(offset + i));
  return v;
}

uint16_t GetU16(const std::string& bytes, uint32_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(offset)) |
                               (static_cast<uint8_t>(bytes.at(offset + 1)) << 8));
}

void SetU32(std::string* bytes, uint32_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes->at(offset + i) = static_cast<char>(value >> (8 * i));
}

void SetU16(std::string* bytes, uint32_t offset, uint16_t value) {
  bytes->at(offset) = static_cast<char>(value);
  bytes->at(offset + 1) = static_cast<char>(value >> 8);
}

ProfileImage BuildImage(const ProfileContents& contents) {
  ProfileImage image;
  std::string& b = image.bytes;
  b.assign(PROFILE_HEADER_SIZE, '\0');
  SetU32(&b, 0, PROFILE_SIGNATURE);
  uint32_t linkField = 4;
  for (const ProfileApp& app : contents) {
    const uint32_t at = Append(&b, Encoded(AppRecord{}));
    SetU32(&b, linkField, at);
    linkField = at;  // nextApp
    const auto nameLength = static_cast<uint16_t>(app.name.size() + 1);
    const uint32_t name = Append(&b, app.name + '\0');
    AppRecord r;
    r.nameCapacity = r.nameLength = nameLength;
    r.nameOffset = name;
    image.layout.apps.push_back(at);
    image.layout.keys.emplace_back();
    uint32_t keyField = at + 4;  // firstKey
    for (const ProfileKey& key : app.keys) {
      const uint32_t k = Append(&b, Encoded(KeyRecord{}));
      SetU32(&b, keyField, k);
      if (keyField == at + 4) r.firstKey = k;
      keyField = k;
      KeyRecord kr;
      kr.nameCapacity = kr.nameLength = static_cast<uint16_t>(key.name.size() + 1);
      kr.nameOffset = Append(&b, key.name + '\0');
      if (!key.value.empty()) {
        kr.dataCapacity = kr.dataLength = static_cast<uint16_t>(key.value.size());
        kr.dataOffset = Append(&b, key.value);
      }
      b.replace(k, KEY_RECORD_SIZE, Encoded(kr));
      image.layout.keys.back().push_back(k);
    }
    // Keep the links written so far (nextApp is filled when the next application comes).
    r.nextApp = GetU32(b, at);
    b.replace(at, APP_RECORD_SIZE, Encoded(r));
  }
  SetU32(&b, 8, static_cast<uint32_t>(b.size()));
  return image;
}

void AddFreeBlock(ProfileImage* image, uint32_t size) {
  std::string& b = image->bytes;
  const auto at = static_cast<uint32_t>(b.size());
  FreeDescriptor d;
  d.blockStart = at + FREE_DESCRIPTOR_SIZE;
  d.blockSize = size;
  std::string encoded(FREE_DESCRIPTOR_SIZE, '\0');
  EncodeFreeDescriptor(d, reinterpret_cast<uint8_t*>(encoded.data()));
  b += encoded;
  b.append(size, '\xEE');
  if (image->layout.free.empty()) {
    SetU32(&b, 16, at);
  } else {
    SetU32(&b, image->layout.free.back(), at);
  }
  image->layout.free.push_back(at);
  SetU32(&b, 8, static_cast<uint32_t>(b.size()));
  SetU32(&b, 12, GetU32(b, 12) + size);
}
