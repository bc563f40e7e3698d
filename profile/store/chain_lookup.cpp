#include "profile/store/chain_lookup.h"

#include <cstring>

#include "format/classic_records.h"
#include "profile/store/record_find.h"
#include "profile/store/store_io.h"
#include "profile/store/store_links.h"

namespace profkit {

namespace {

// The stored name [offset, offset + length) as a lookup can match it. False when the walk
// of a lookup could fail on it (the block lies outside [20, fileEnd) or the image); true
// with *matchable false when no caller's name can match it.
bool StoredName(const FileImage& image, uint16_t length, uint32_t offset, uint32_t fileEnd,
                std::string_view* name, bool* matchable) {
  *matchable = false;
  const uint32_t stored = length < NAME_COMPARE_LIMIT ? length : NAME_COMPARE_LIMIT;
  if (stored == 0) return true;  // no caller's length plus one is 0: never read
  if (offset < PROFILE_HEADER_SIZE || uint64_t{offset} + stored > fileEnd ||
      uint64_t{offset} + stored > image.imageLength) {
    return false;
  }
  const auto* bytes = reinterpret_cast<const char*>(image.data.data() + offset);
  const void* nul = std::memchr(bytes, 0, stored);
  if (nul != bytes + stored - 1) return true;
  *name = std::string_view(bytes, stored - 1);
  *matchable = true;
  return true;
}

// One guarded walk of a chain of records of recordSize bytes, from first: each record's
// next link, name length and name offset through decode. False when the walk cannot be
// indexed; the status word is restored then.
template <typename Decode>
bool WalkInto(const FileImage& image, uint32_t first, uint32_t fileEnd, uint32_t recordSize,
              Decode decode, ChainNames* names, uint32_t* tail) {
  const uint16_t status = Store().statusWord;
  ChainGuard guard = MakeChainGuard(fileEnd, recordSize);
  uint32_t last = 0;
  for (uint32_t at = first; at != 0;) {
    if (!ChainStep(guard, at) || uint64_t{at} + recordSize > image.imageLength) {
      Store().statusWord = status;
      return false;
    }
    uint32_t next = 0;
    uint16_t nameLength = 0;
    uint32_t nameOffset = 0;
    decode(image.data.data() + at, &next, &nameLength, &nameOffset);
    std::string_view name;
    bool matchable = false;
    if (!StoredName(image, nameLength, nameOffset, fileEnd, &name, &matchable) ||
        (matchable && !names->try_emplace(std::string(name), at).second)) {
      Store().statusWord = status;
      return false;
    }
    last = at;
    at = next;
  }
  *tail = last;
  return true;
}

}  // namespace

void DropChainIndex(FileImage& image) {
  const uint32_t depth = image.chainIndex.editDepth;
  const bool off = image.chainIndex.off;
  image.chainIndex = ChainIndex{};
  image.chainIndex.editDepth = depth;
  image.chainIndex.off = off;
}

bool IndexableName(const char* name, std::string_view* out) {
  const size_t length = std::strlen(name);
  if (length >= NAME_COMPARE_LIMIT) return false;  // longer than any stored name can match
  *out = std::string_view(name, length);
  return true;
}

ChainIndex* LiveChainIndex(HostFile file) {
  FileImage* image = ImageOf(file);
  if (image == nullptr) return nullptr;
  ChainIndex& ix = image->chainIndex;
  if (!ix.built) return nullptr;
  if (ix.editDepth == 0 && ix.generation != image->generation) {
    DropChainIndex(*image);
    return nullptr;
  }
  return &ix;
}

ChainIndex* AppIndexOf(HostFile file, uint32_t firstApp, uint32_t fileEnd) {
  FileImage* image = ImageOf(file);
  if (image == nullptr) return nullptr;
  if (ChainIndex* live = LiveChainIndex(file); live != nullptr) return live;
  DropChainIndex(*image);
  if (image->chainIndex.off) return nullptr;
  ChainIndex& ix = image->chainIndex;
  const auto decode = [](const uint8_t* in, uint32_t* next, uint16_t* length, uint32_t* offset) {
    const AppRecord r = DecodeAppRecord(in);
    *next = r.nextApp;
    *length = r.nameLength;
    *offset = r.nameOffset;
  };
  if (!WalkInto(*image, firstApp, fileEnd, APP_RECORD_SIZE, decode, &ix.apps, &ix.appTail)) {
    DropChainIndex(*image);
    return nullptr;
  }
  ix.built = true;
  ix.generation = image->generation;
  return &ix;
}

KeyChainIndex* KeyIndexOf(HostFile file, ChainIndex& ix, uint32_t appOffset, uint32_t firstKey,
                          uint32_t fileEnd) {
  FileImage* image = ImageOf(file);
  if (image == nullptr || !ix.built) return nullptr;
  if (auto it = ix.keys.find(appOffset); it != ix.keys.end()) return &it->second;
  const auto decode = [](const uint8_t* in, uint32_t* next, uint16_t* length, uint32_t* offset) {
    const KeyRecord r = DecodeKeyRecord(in);
    *next = r.nextKey;
    *length = r.nameLength;
    *offset = r.nameOffset;
  };
  KeyChainIndex keys;
  if (!WalkInto(*image, firstKey, fileEnd, KEY_RECORD_SIZE, decode, &keys.names, &keys.tail)) {
    return nullptr;
  }
  return &ix.keys.emplace(appOffset, std::move(keys)).first->second;
}

IndexedEdit::IndexedEdit(HostFile file) : image_(ImageOf(file)) {
  if (image_ == nullptr) return;
  LiveChainIndex(file);  // drops an index the image has moved on from
  ++image_->chainIndex.editDepth;
}

IndexedEdit::~IndexedEdit() {
  if (!done_) Done(false);
}

bool IndexedEdit::Done(bool ok) {
  if (done_ || image_ == nullptr) {
    done_ = true;
    return ok;
  }
  done_ = true;
  ChainIndex& ix = image_->chainIndex;
  if (ix.editDepth > 0) --ix.editDepth;
  if (!ok) {
    DropChainIndex(*image_);
  } else if (ix.editDepth == 0 && ix.built) {
    ix.generation = image_->generation;
  }
  return ok;
}

void TurnOffChainIndex(FileImage& image) {
  DropChainIndex(image);
  image.chainIndex.off = true;
}

}  // namespace profkit
