/*
 * Builds the bytes of a classic profile in memory by appending blocks and then filling in the
 * offsets that link them. A record is first appended blank to fix its offset, then its name and
 * whatever it points to are appended, and at last the finished record is written over the blank.
 * The offsets go into the layout on the way. AddFreeBlock works on an image built before and finds
 * the end of the free list through that layout, so bytes and layout must change together.
 */
#include "profile_image.h"

#include "format/classic_records.h"
#include "format/le_bytes.h"

namespace profkit {

namespace {

// Returns where the block starts, which is the value other records store as their link to it.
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

// Checked like at(): a field that does not lie inside the bytes throws.
uint32_t GetU32(const std::string& bytes, uint32_t offset) {
  bytes.at(offset + 3);
  return GetU32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

uint16_t GetU16(const std::string& bytes, uint32_t offset) {
  bytes.at(offset + 1);
  return GetU16(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

void SetU32(std::string* bytes, uint32_t offset, uint32_t value) {
  bytes->at(offset + 3);
  PutU32(reinterpret_cast<uint8_t*>(bytes->data()) + offset, value);
}

void SetU16(std::string* bytes, uint32_t offset, uint16_t value) {
  bytes->at(offset + 1);
  PutU16(reinterpret_cast<uint8_t*>(bytes->data()) + offset, value);
}

ProfileImage BuildImage(const ProfileContents& contents) {
  ProfileImage image;
  std::string& b = image.bytes;
  b.assign(PROFILE_HEADER_SIZE, '\0');
  SetU32(&b, 0, PROFILE_SIGNATURE);
  // The place that must receive the next application's offset: the header's field at first, then
  // the start of the previous record, where nextApp lies.
  uint32_t linkField = HEADER_FIRST_APP;
  for (const ProfileApp& app : contents) {
    const uint32_t at = Append(&b, Encoded(AppRecord{}));
    SetU32(&b, linkField, at);
    linkField = at;  // nextApp
    // Stored lengths count the closing NUL, so "Ed" has length 3.
    const auto nameLength = static_cast<uint16_t>(app.name.size() + 1);
    const uint32_t name = Append(&b, app.name + '\0');
    AppRecord r;
    r.nameCapacity = r.nameLength = nameLength;
    r.nameOffset = name;
    image.layout.apps.push_back(at);
    image.layout.keys.emplace_back();
    uint32_t keyField = at + APP_FIRST_KEY;
    for (const ProfileKey& key : app.keys) {
      const uint32_t k = Append(&b, Encoded(KeyRecord{}));
      SetU32(&b, keyField, k);
      // The field in the bytes was just set, but the whole record is written over further down, so
      // r needs the offset as well.
      if (keyField == at + APP_FIRST_KEY) r.firstKey = k;
      keyField = k;
      KeyRecord kr;
      kr.nameCapacity = kr.nameLength = static_cast<uint16_t>(key.name.size() + 1);
      kr.nameOffset = Append(&b, key.name + '\0');
      // An empty value gets no block, and its offset and lengths keep their defaults.
      if (!key.value.empty()) {
        kr.dataCapacity = kr.dataLength = static_cast<uint16_t>(key.value.size());
        kr.dataOffset = Append(&b, key.value);
      }
      // This must come before the next key is linked: the next turn writes its offset into this
      // record, and a later replacement would wipe it out.
      b.replace(k, KEY_RECORD_SIZE, Encoded(kr));
      image.layout.keys.back().push_back(k);
    }
    // Keep the links written so far (nextApp is filled when the next application comes).
    r.nextApp = GetU32(b, at);
    b.replace(at, APP_RECORD_SIZE, Encoded(r));
  }
  SetU32(&b, HEADER_FILE_END, static_cast<uint32_t>(b.size()));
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
    SetU32(&b, HEADER_FIRST_FREE, at);
  } else {
    SetU32(&b, image->layout.free.back(), at);
  }
  image->layout.free.push_back(at);
  SetU32(&b, HEADER_FILE_END, static_cast<uint32_t>(b.size()));
  // Only the block itself counts as free, not its descriptor.
  SetU32(&b, HEADER_FREE_BYTES, GetU32(b, HEADER_FREE_BYTES) + size);
}

}  // namespace profkit
