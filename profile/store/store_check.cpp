#include "profile/store/store_check.h"

#include <algorithm>
#include <unordered_map>

#include "format/classic_records.h"
#include "format/classic_walk.h"

namespace profkit {

namespace {

// The record a message names: "header", or "key record at 120". Kept as its parts, so that
// the text is made only for a problem, not for every record of a sound file.
struct Owner {
  const char* what = nullptr;  // nullptr: the header
  uint32_t at = 0;

  std::string Text() const {
    return what == nullptr ? std::string("header")
                           : std::string(what) + " at " + std::to_string(at);
  }
};

// A link or offset field of a record: "key record at 120: nextKey".
struct Field {
  Owner owner;
  const char* name = "";

  std::string Text() const { return owner.Text() + ": " + name; }
};

// A block of the file claimed by one part of the structure: the record itself (role ""),
// or its name, value or free block.
struct Region {
  uint64_t start = 0;
  uint64_t end = 0;
  const char* role = "";
  Owner owner;
  CheckRecordKind kind = CheckRecordKind::kHeader;

  std::string What() const { return role + owner.Text(); }
};

struct Checker {
  const uint8_t* bytes = nullptr;
  uint64_t size = 0;
  uint32_t fileEnd = 0;
  CheckReport report;
  std::vector<Region> regions;
  // The record the next problem's offset lies in; each walk sets it as it goes.
  CheckRecordKind kind = CheckRecordKind::kHeader;

  void Problem(uint64_t offset, std::string message) {
    report.problems.push_back({static_cast<uint32_t>(offset), std::move(message), kind});
  }

  // Checks that [offset, offset + length) is a block the file holds; field() names the link
  // (for the message, made only then), fieldAt is where that link is stored.
  template <typename FieldText>
  bool Block(uint64_t fieldAt, const FieldText& field, uint32_t offset, uint64_t length) {
    const uint64_t end = uint64_t{offset} + length;
    if (offset < PROFILE_HEADER_SIZE) {
      Problem(fieldAt, field() + " " + std::to_string(offset) + " points into the header");
      return false;
    }
    if (end > fileEnd) {
      Problem(fieldAt, field() + " " + std::to_string(offset) + " (" + std::to_string(length) +
                           " bytes) reaches past fileEnd " + std::to_string(fileEnd));
      return false;
    }
    if (end > size) {
      Problem(fieldAt, field() + " " + std::to_string(offset) + " (" + std::to_string(length) +
                           " bytes) reaches past the end of the file");
      return false;
    }
    return true;
  }
  bool Block(uint64_t fieldAt, const Field& field, uint32_t offset, uint64_t length) {
    return Block(
        fieldAt, [&] { return field.Text(); }, offset, length);
  }

  // An offset stored beside a length of 0: outside the header and below fileEnd.
  void EmptyBlockOffset(uint64_t fieldAt, const Field& field, uint32_t offset) {
    if (offset < PROFILE_HEADER_SIZE) {
      Problem(fieldAt, field.Text() + " " + std::to_string(offset) + " points into the header");
    } else if (offset >= fileEnd) {
      Problem(fieldAt, field.Text() + " " + std::to_string(offset) +
                           " (0 bytes) is not below fileEnd " + std::to_string(fileEnd));
    }
  }

  void Claim(uint64_t start, uint64_t length, const char* role, const Owner& owner) {
    if (length != 0) regions.push_back({start, start + length, role, owner, kind});
  }

  static std::string At(const char* what, uint32_t offset) {
    return std::string(what) + " at " + std::to_string(offset);
  }

  // A stored name: checks its block and bytes and claims it.
  void Name(uint32_t fieldAt, const Owner& owner, uint16_t capacity, uint16_t length,
            uint32_t offset) {
    if (length == 0) {
      Problem(fieldAt, owner.Text() + ": name length 0 (a stored name holds at least its NUL)");
    }
    if (capacity != length) {
      Problem(fieldAt, owner.Text() + ": name capacity " + std::to_string(capacity) +
                           " differs from name length " + std::to_string(length));
    }
    const uint16_t block = std::max(capacity, length);
    if (block == 0) return;
    if (!Block(fieldAt + 4, Field{owner, "nameOffset"}, offset, block)) return;
    if (length != 0 && bytes[offset + length - 1] != 0) {
      Problem(offset, owner.Text() + ": name does not end in NUL");
    }
    Claim(offset, block, "name of ", owner);
  }

  void Header() {
    const ProfileHeader h = DecodeProfileHeader(bytes);
    kind = CheckRecordKind::kHeader;
    fileEnd = h.fileEnd;
    if (h.signature != PROFILE_SIGNATURE) Problem(0, "signature is not 0xFFFFFFFF");
    if (h.fileEnd < PROFILE_HEADER_SIZE) {
      Problem(8, "fileEnd " + std::to_string(h.fileEnd) + " is inside the header");
    }
    if (h.fileEnd != size) {
      // Shorter than its header says: the end of the file is gone.
      const std::string missing =
          h.fileEnd > size ? "; truncated, " + std::to_string(h.fileEnd - size) +
                                 (h.fileEnd - size == 1 ? " byte missing" : " bytes missing")
                           : "";
      Problem(8, "fileEnd " + std::to_string(h.fileEnd) + " differs from the file length " +
                     std::to_string(size) + missing);
    }
    Claim(0, PROFILE_HEADER_SIZE, "", Owner{});
  }

  // The chains are walked on the bytes that count, the smaller of fileEnd and the file; a
  // link the walk did not follow is reported here, at the field that holds it.
  ClassicImage Image() const {
    ClassicImage image;
    image.bytes = bytes;
    image.limit = std::min<uint64_t>(fileEnd, size);
    return image;
  }

  // A chain's end that is a fault: a link outside the file, or one back into the chain.
  // field names the link as the owner of linkField holds it.
  void ChainFault(const ChainStop& stop, const std::string& field, uint32_t recordSize,
                  const char* chain) {
    if (stop.end == ChainEnd::kOutside) {
      Block(
          stop.linkField, [&] { return field; }, stop.link, recordSize);
    } else if (stop.end == ChainEnd::kLoop) {
      Problem(stop.linkField,
              field + " " + std::to_string(stop.link) + " loops back in the " + chain);
    }
  }

  // Which field holds a chain's link: the chain's first link (named first) until a record
  // was handed over, then the next-link of the record before, at linkField.
  static std::string LinkName(bool atFirst, uint32_t linkField, const std::string& first,
                              const char* record, const char* next) {
    return atFirst ? first : At(record, linkField) + ": " + next;
  }

  // keyOwner: the application whose chain reached each key record, to tell a chain that
  // runs into another application's from the walk's own loop.
  void Keys(uint32_t appAt, uint32_t firstKey, std::unordered_map<uint32_t, uint32_t>& keyOwner) {
    const std::string first = At("application record", appAt) + ": firstKey";
    bool atFirst = true;
    auto field = [&](uint32_t linkField) {
      return LinkName(atFirst, linkField, first, "key record", "nextKey");
    };
    const ChainStop stop = WalkClassicChain(
        Image(), firstKey, appAt + APP_FIRST_KEY, KEY_RECORD_SIZE,
        [&](uint32_t at, uint32_t linkField, const uint8_t* record) {
          kind = atFirst ? CheckRecordKind::kApplication : CheckRecordKind::kKey;
          if (auto seen = keyOwner.find(at); seen != keyOwner.end()) {
            Problem(linkField, field(linkField) + " " + std::to_string(at) +
                                   " joins the key chain of the application record at " +
                                   std::to_string(seen->second));
            return false;
          }
          keyOwner.emplace(at, appAt);
          kind = CheckRecordKind::kKey;
          ++report.keys;
          const KeyRecord k = DecodeKeyRecord(record);
          const Owner owner{"key record", at};
          Claim(at, KEY_RECORD_SIZE, "", owner);
          Name(at + KEY_NAME_CAPACITY, owner, k.nameCapacity, k.nameLength, k.nameOffset);
          if (k.dataLength > k.dataCapacity) {
            Problem(at + KEY_DATA_CAPACITY,
                    owner.Text() + ": dataLength " + std::to_string(k.dataLength) +
                        " exceeds dataCapacity " + std::to_string(k.dataCapacity));
          }
          if (k.dataCapacity != 0) {
            if (Block(at + KEY_DATA_OFFSET, Field{owner, "dataOffset"}, k.dataOffset,
                      k.dataCapacity)) {
              Claim(k.dataOffset, k.dataCapacity, "value of ", owner);
            }
          } else if (k.dataOffset != 0) {
            // No block, yet an offset: it must still be one the file could hold.
            EmptyBlockOffset(at + KEY_DATA_OFFSET, Field{owner, "dataOffset"}, k.dataOffset);
          }
          atFirst = false;
          return true;
        });
    kind = atFirst ? CheckRecordKind::kApplication : CheckRecordKind::kKey;
    ChainFault(stop, field(stop.linkField), KEY_RECORD_SIZE, "key chain");
  }

  void Applications() {
    const ProfileHeader h = DecodeProfileHeader(bytes);
    std::unordered_map<uint32_t, uint32_t> keyOwner;
    bool atFirst = true;
    const ChainStop stop = WalkClassicChain(Image(), h.firstApp, HEADER_FIRST_APP, APP_RECORD_SIZE,
                                            [&](uint32_t at, uint32_t, const uint8_t* record) {
                                              ++report.applications;
                                              kind = CheckRecordKind::kApplication;
                                              const AppRecord a = DecodeAppRecord(record);
                                              const Owner owner{"application record", at};
                                              Claim(at, APP_RECORD_SIZE, "", owner);
                                              Name(at + APP_NAME_CAPACITY, owner, a.nameCapacity,
                                                   a.nameLength, a.nameOffset);
                                              Keys(at, a.firstKey, keyOwner);
                                              atFirst = false;
                                              return true;
                                            });
    kind = atFirst ? CheckRecordKind::kHeader : CheckRecordKind::kApplication;
    ChainFault(
        stop,
        LinkName(atFirst, stop.linkField, "header: firstApp", "application record", "nextApp"),
        APP_RECORD_SIZE, "application chain");
  }

  void FreeList() {
    const ProfileHeader h = DecodeProfileHeader(bytes);
    bool atFirst = true;
    bool havePrevious = false;
    uint32_t previousStart = 0;
    uint32_t previousAt = 0;
    const ChainStop stop = WalkClassicChain(
        Image(), h.firstFree, HEADER_FIRST_FREE, FREE_DESCRIPTOR_SIZE,
        [&](uint32_t at, uint32_t, const uint8_t* record) {
          ++report.descriptors;
          kind = CheckRecordKind::kFreeDescriptor;
          const FreeDescriptor d = DecodeFreeDescriptor(record);
          const Owner owner{"free descriptor", at};
          Claim(at, FREE_DESCRIPTOR_SIZE, "", owner);
          atFirst = false;
          if (d.isEmpty > 1) {
            Problem(at + 12,
                    owner.Text() + ": isEmpty is " + std::to_string(d.isEmpty) + ", not 0 or 1");
          }
          if (d.isEmpty != 0) {
            ++report.emptyDescriptors;
            if (d.blockStart != 0 || d.blockSize != 0) {
              Problem(at + 4, owner.Text() + ": empty, yet describes block " +
                                  std::to_string(d.blockStart) + " of " +
                                  std::to_string(d.blockSize) + " bytes");
            }
            return true;
          }
          if (d.blockSize == 0) {
            Problem(at + 8, owner.Text() + ": describes a block of 0 bytes");
          } else if (Block(at + 4, Field{owner, "blockStart"}, d.blockStart, d.blockSize)) {
            Claim(d.blockStart, d.blockSize, "free block of ", owner);
          }
          report.freeBlockBytes += d.blockSize;
          if (havePrevious && d.blockStart <= previousStart) {
            Problem(at + 4, owner.Text() + ": blockStart " + std::to_string(d.blockStart) +
                                " is not above blockStart " + std::to_string(previousStart) +
                                " of the free descriptor at " + std::to_string(previousAt));
          }
          havePrevious = true;
          previousStart = d.blockStart;
          previousAt = at;
          return true;
        });
    kind = atFirst ? CheckRecordKind::kHeader : CheckRecordKind::kFreeDescriptor;
    ChainFault(
        stop, LinkName(atFirst, stop.linkField, "header: firstFree", "free descriptor", "nextFree"),
        FREE_DESCRIPTOR_SIZE, "free list");
    kind = CheckRecordKind::kHeader;
    if (report.freeBlockBytes != h.freeBytes) {
      Problem(12, "freeBytes " + std::to_string(h.freeBytes) +
                      " differs from the sum of the free blocks " +
                      std::to_string(report.freeBlockBytes));
    }
  }

  void Overlaps() {
    std::sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) {
      return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    const uint64_t limit =
        std::min<uint64_t>(std::max<uint32_t>(fileEnd, PROFILE_HEADER_SIZE), size);
    uint64_t covered = 0;  // end of the furthest region so far
    size_t furthest = 0;
    for (size_t i = 0; i < regions.size(); ++i) {
      const Region& r = regions[i];
      if (i != 0 && r.start < covered) {
        kind = r.kind;
        Problem(r.start, r.What() + " overlaps " + regions[furthest].What());
      }
      if (r.start > covered && covered < limit) {
        const uint64_t gapEnd = std::min(r.start, limit);
        if (gapEnd > covered) {
          report.unownedBytes += gapEnd - covered;
          ++report.unownedRanges;
        }
      }
      if (r.end > covered) {
        covered = r.end;
        furthest = i;
      }
    }
    if (covered < limit) {
      report.unownedBytes += limit - covered;
      ++report.unownedRanges;
    }
  }
};

}  // namespace

CheckReport CheckProfileBytes(const uint8_t* bytes, size_t size) {
  Checker c;
  c.bytes = bytes;
  c.size = size;
  if (bytes == nullptr || size < PROFILE_HEADER_SIZE) {
    c.report.problems.push_back(
        {0, "file is " + std::to_string(size) + " bytes long, too short for the 20-byte header"});
    return c.report;
  }
  c.report.readable = true;
  c.Header();
  c.Applications();
  c.FreeList();
  c.Overlaps();
  return c.report;
}

}  // namespace profkit
