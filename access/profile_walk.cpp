#include "access/profile_walk.h"

#include <algorithm>
#include <vector>

#include "access/file_blocks.h"
#include "format/classic_records.h"
#include "format/classic_walk.h"
#include "format/loop_guard.h"

namespace profkit {

namespace {

struct Walk {
  std::string_view file;
  uint32_t limit = 0;  // bytes that may be read: min(fileEnd, file size)
  Status result;
  // When set, the bytes are fetched as the walk reaches them (a lookup's file).
  FileBlocks* blocks = nullptr;
  bool readFailed = false;  // a fetch failed; result.message says why

  // False when the file is too short for its header or cannot be read (result says so).
  // The bytes are those given, or, with blocks set, the file's (bytes is then unused).
  bool Start(std::string_view bytes, ProfileHeader* header) {
    file = bytes;
    const uint64_t size = blocks != nullptr ? blocks->size : file.size();
    if (size < PROFILE_HEADER_SIZE) {
      return Fail(0, "shorter than the 20-byte profile header");
    }
    if (!Load(0, PROFILE_HEADER_SIZE)) return false;
    *header = DecodeProfileHeader(At(0));
    limit = static_cast<uint32_t>(header->fileEnd < size ? header->fileEnd : size);
    return true;
  }
  [[gnu::always_inline]] bool Load(uint32_t offset, uint32_t size) {
    if (blocks == nullptr || LoadFileBlocks(blocks, offset, size)) [[likely]]
      return true;
    readFailed = true;
    Fail(offset, blocks->reason);
    result.kind = StatusKind::kHost;
    return false;
  }
  bool Fail(uint32_t offset, std::string reason) {
    result.kind = StatusKind::kDamaged;
    result.offset = offset;
    result.hasOffset = true;
    result.message = std::move(reason);
    return false;
  }
  bool Inside(uint32_t offset, uint32_t size) const {
    return offset >= PROFILE_HEADER_SIZE && offset <= limit && size <= limit - offset;
  }
  // The byte at offset: in the file's bytes, or, fetched as the walk goes, in the last range
  // loaded (which must hold it).
  const char* Byte(uint32_t offset) const {
    return blocks != nullptr ? FileBlocksAt(*blocks, offset) : file.data() + offset;
  }
  const uint8_t* At(uint32_t offset) const {
    return reinterpret_cast<const uint8_t*>(Byte(offset));
  }
  // A chain's end: false, with the reason, unless the chain simply ended or the visitor
  // stopped it (having said why). A failed fetch has said why already.
  bool ChainEnded(const ChainStop& stop, const char* what) {
    switch (stop.end) {
      case ChainEnd::kEnd:
        return true;
      case ChainEnd::kOutside:
        return Outside(stop.link, stop.linkField, what);
      case ChainEnd::kLoop:
        return Loops(stop.link, stop.linkField, what);
      case ChainEnd::kUnreadable:
      case ChainEnd::kStopped:
        break;
    }
    return false;
  }
  bool Outside(uint32_t link, uint32_t linkField, const char* what) {
    return Fail(linkField,
                std::string(what) + " link " + std::to_string(link) + " lies outside the file");
  }
  bool Loops(uint32_t link, uint32_t linkField, const char* what) {
    return Fail(linkField, std::string(what) + " chain loops back to " + std::to_string(link));
  }
  // The record a lookup's link names, stored at linkField: inside the file and not the one
  // the chain's guard holds.
  bool Follow(uint32_t link, uint32_t linkField, uint32_t size, const char* what,
              LoopGuard* guard) {
    if (!Inside(link, size)) return Outside(link, linkField, what);
    if (!guard->Pass(link)) return Loops(link, linkField, what);
    return Load(link, size);
  }
  // A record's name without its NUL. nameField is the offset of the record's nameLength
  // field, for the report. On failure *problem holds the reason and the offset at fault.
  // A failed fetch fails the walk itself (readFailed).
  bool Name(uint32_t nameField, uint16_t length, uint32_t offset, const char* what,
            std::string_view* name, Status* problem) {
    problem->kind = StatusKind::kDamaged;
    problem->hasOffset = true;
    if (length == 0) {
      problem->offset = nameField;
      problem->message = std::string(what) + " name length is 0";
      return false;
    }
    if (!Inside(offset, length)) {
      problem->offset = nameField;
      problem->message = std::string(what) + " name at " + std::to_string(offset) + " (length " +
                         std::to_string(length) + ") lies outside the file";
      return false;
    }
    if (!Load(offset, length)) {
      *problem = result;
      return false;
    }
    if (*Byte(offset + length - 1u) != '\0') {
      problem->offset = offset;
      problem->message = std::string(what) + " name does not end in NUL";
      return false;
    }
    *name = std::string_view(Byte(offset), length - 1u);
    return true;
  }
  bool Value(uint32_t keyLink, const KeyRecord& key, std::string_view* value) {
    *value = {};
    if (key.dataLength == 0) return true;
    if (!Inside(key.dataOffset, key.dataLength)) {
      return Fail(keyLink + KEY_DATA_LENGTH, "value at " + std::to_string(key.dataOffset) +
                                                 " (length " + std::to_string(key.dataLength) +
                                                 ") lies outside the file");
    }
    if (!Load(key.dataOffset, key.dataLength)) return false;
    *value = std::string_view(Byte(key.dataOffset), key.dataLength);
    return true;
  }
};

// The file as the whole walk's chains see it (format/classic_walk.h): its bytes, or fetched
// as the walk goes.
struct WalkImage {
  Walk* w;
  bool Inside(uint32_t offset, uint64_t size) const {
    return size <= w->limit && w->Inside(offset, static_cast<uint32_t>(size));
  }
  const uint8_t* At(uint32_t offset, uint32_t size) const {
    return w->Load(offset, size) ? w->At(offset) : nullptr;
  }
};

// The records a whole walk has passed, so that it reads each one once and ends on any
// input: any record met again (a chain coming back to a record of its own, a key chain
// running into an earlier chain or onto an application record, the application chain onto
// a key record) ends the walk as a loop at the link that leads there.
struct Passed {
  // One pair of bits per file offset (application, key), 32 offsets to a word, in the
  // scratch's memory: a walk that follows another on the same scratch reuses its pages.
  std::vector<uint64_t>& bits;

  Passed(uint32_t limit, std::vector<uint64_t>& scratch) : bits(scratch) {
    const size_t words = limit / 32 + 1;
    if (bits.size() < words) {
      bits.assign(words, 0);
    } else {
      std::fill_n(bits.begin(), words, 0);
    }
  }
  static constexpr unsigned kApp = 1, kKey = 2;
  // False when the record at was passed before, as either kind; else it is marked as what.
  bool Pass(uint32_t at, unsigned what) {
    uint64_t& word = bits[at / 32];
    const unsigned shift = at % 32 * 2;
    if ((word >> shift & 3) != 0) return false;
    word |= uint64_t{what} << shift;
    return true;
  }
};

// Follows one chain from first (stored at firstField), handing each record to visit, with
// the stops of the format's chain walker but its first pass over the chain: a record met
// again is the visitor's to find (Passed), so the chain is followed once.
template <class Visit>
ChainStop FollowChain(const WalkImage& image, uint32_t first, uint32_t firstField,
                      uint32_t recordSize, Visit&& visit) {
  return FollowClassicChain(image, first, firstField, recordSize, visit);
}

Status WalkChains(std::string_view file, FileBlocks* blocks, const ProfileVisitor& visitor,
                  WalkScratch* scratch) {
  Walk w;
  w.blocks = blocks;
  ProfileHeader header;
  if (!w.Start(file, &header)) return w.result;
  const WalkImage image{&w};
  WalkScratch own;
  Passed passed(w.limit, (scratch != nullptr ? scratch : &own)->passed);
  // Read through a window, the name is copied: loading the value may move the window off
  // it. The file's bytes at hand stay where they are.
  std::string keyName;
  auto key = [&](uint32_t at, uint32_t linkField, const uint8_t* record) {
    if (!passed.Pass(at, Passed::kKey)) return w.Loops(at, linkField, "key");
    const KeyRecord k = DecodeKeyRecord(record);
    std::string_view name, value;
    if (!w.Name(at + KEY_NAME_LENGTH, k.nameLength, k.nameOffset, "key", &name, &w.result)) {
      return false;
    }
    if (blocks != nullptr) {
      keyName.assign(name);
      name = keyName;
    }
    if (!w.Value(at, k, &value)) return false;
    if (visitor.key != nullptr) visitor.key(visitor.context, name, value);
    return true;
  };
  auto app = [&](uint32_t at, uint32_t linkField, const uint8_t* record) {
    if (!passed.Pass(at, Passed::kApp)) return w.Loops(at, linkField, "application");
    const AppRecord a = DecodeAppRecord(record);
    std::string_view name;
    if (!w.Name(at + APP_NAME_LENGTH, a.nameLength, a.nameOffset, "application", &name,
                &w.result)) {
      return false;
    }
    if (visitor.app != nullptr) visitor.app(visitor.context, name);
    const ChainStop keys = FollowChain(image, a.firstKey, at + APP_FIRST_KEY, KEY_RECORD_SIZE, key);
    return w.ChainEnded(keys, "key");
  };
  const ChainStop apps =
      FollowChain(image, header.firstApp, HEADER_FIRST_APP, APP_RECORD_SIZE, app);
  if (!w.ChainEnded(apps, "application")) return w.result;
  w.result = OkStatus();
  return w.result;
}

}  // namespace

Status WalkProfile(std::string_view file, const ProfileVisitor& visitor, WalkScratch* scratch) {
  return WalkChains(file, nullptr, visitor, scratch);
}

Status WalkProfile(FileBlocks* file, const ProfileVisitor& visitor, WalkScratch* scratch) {
  return WalkChains(std::string_view(), file, visitor, scratch);
}

Status ReadProfileContents(std::string_view file, ProfileContents* contents) {
  contents->clear();
  ProfileVisitor visitor;
  visitor.context = contents;
  visitor.app = [](void* c, std::string_view name) {
    static_cast<ProfileContents*>(c)->push_back(ProfileApp{std::string(name), {}});
  };
  visitor.key = [](void* c, std::string_view name, std::string_view value) {
    static_cast<ProfileContents*>(c)->back().keys.push_back(
        ProfileKey{std::string(name), std::string(value)});
  };
  return WalkProfile(file, visitor);
}

bool FindValue(const ProfileContents& contents, std::string_view app, std::string_view key,
               std::string* value) {
  for (const ProfileApp& a : contents) {
    if (a.name != app) continue;
    for (const ProfileKey& k : a.keys) {
      if (k.name == key) {
        *value = k.value;
        return true;
      }
    }
    return false;  // the service looks only in the first application of that name
  }
  return false;
}

namespace {

ValueLookup LookUp(std::string_view file, FileBlocks* blocks, std::string_view app,
                   std::string_view key) {
  ValueLookup lookup;
  Walk w;
  w.blocks = blocks;
  ProfileHeader header;
  // A name that cannot be read is no match; the first one is reported.
  auto passOver = [&lookup](const Status& problem) {
    if (lookup.passedOver.ok()) lookup.passedOver = problem;
  };
  auto damaged = [&lookup, &w]() {
    lookup.path = w.result;
    lookup.readFailed = w.readFailed;
    return lookup;
  };
  if (!w.Start(file, &header)) return damaged();
  LoopGuard apps;
  uint32_t link = header.firstApp;
  uint32_t linkField = HEADER_FIRST_APP;
  while (link != 0) {
    if (!w.Follow(link, linkField, APP_RECORD_SIZE, "application", &apps)) return damaged();
    const AppRecord record = DecodeAppRecord(w.At(link));
    std::string_view name;
    Status problem;
    if (!w.Name(link + APP_NAME_LENGTH, record.nameLength, record.nameOffset, "application", &name,
                &problem)) {
      if (w.readFailed) return damaged();
      passOver(problem);
    } else if (name == app) {
      lookup.appFound = true;
      LoopGuard keys;
      uint32_t keyLink = record.firstKey;
      uint32_t keyField = link + APP_FIRST_KEY;
      while (keyLink != 0) {
        if (!w.Follow(keyLink, keyField, KEY_RECORD_SIZE, "key", &keys)) return damaged();
        const KeyRecord k = DecodeKeyRecord(w.At(keyLink));
        std::string_view keyName;
        if (!w.Name(keyLink + KEY_NAME_LENGTH, k.nameLength, k.nameOffset, "key", &keyName,
                    &problem)) {
          if (w.readFailed) return damaged();
          passOver(problem);
        } else if (keyName == key) {
          if (!w.Value(keyLink, k, &lookup.value)) return damaged();
          lookup.found = true;
          break;
        }
        keyField = keyLink;
        keyLink = k.nextKey;
      }
      break;  // the service looks only in the first application of that name
    }
    linkField = link;
    link = record.nextApp;
  }
  return lookup;
}

}  // namespace

ValueLookup LookUpValue(std::string_view file, std::string_view app, std::string_view key) {
  return LookUp(file, nullptr, app, key);
}

ValueLookup LookUpValue(FileBlocks* file, std::string_view app, std::string_view key) {
  return LookUp(std::string_view(), file, app, key);
}

}  // namespace profkit
