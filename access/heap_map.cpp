/*
 * Turns the bytes of a classic profile into a sorted list of ranges, each with an owner. A Mapper
 * walks the application chain, with the key chains nested inside it, and then the free list,
 * appending claims that come in chain order and may overlap. MapHeap sorts those claims by start
 * offset and sweeps them once, trimming overlaps and filling gaps with kLost.
 */
#include "access/heap_map.h"

#include <algorithm>
#include <unordered_set>

#include "access/text_escape.h"
#include "format/classic_records.h"
#include "format/classic_walk.h"

namespace profkit {

namespace {

struct Mapper {
  std::string_view file;
  ClassicImage image;  // the file's bytes; limit: its size
  std::vector<HeapRange> claims;
  // Every record any chain has handed over. A chain that comes back to a record of its own
  // is the walker's loop; this stops one that runs onto a record another chain reached (a
  // key chain into an earlier one or onto an application record, the free list onto a
  // key), so that no record is claimed twice.
  std::unordered_set<uint32_t> passed;

  bool Pass(uint32_t at) { return passed.insert(at).second; }
  // Skips a zero-size block, whose range would start and end at the same offset, and one that
  // image.Inside rejects. The record that names a skipped block still keeps its own claim.
  void Claim(uint32_t offset, uint32_t size, HeapKind kind, std::string owner) {
    if (size != 0 && image.Inside(offset, size)) {
      claims.push_back({offset, offset + size, kind, std::move(owner)});
    }
  }
  // The name's bytes without the NUL, C-escaped and quoted; "?" when it cannot be read.
  std::string Name(uint16_t length, uint32_t offset) const {
    // The stored length counts the NUL, so length 4 yields 3 characters. Zero has to be turned
    // away before the subtraction: 0 - 1u wraps to 0xFFFFFFFF, and substr would run on to the end
    // of the file.
    if (length == 0 || !image.Inside(offset, length)) return "?";
    return CQuoted(file.substr(offset, length - 1u));
  }

  void Keys(uint32_t appAt, uint32_t firstKey, const std::string& app) {
    WalkClassicChain(image, firstKey, appAt + APP_FIRST_KEY, KEY_RECORD_SIZE,
                     [&](uint32_t at, uint32_t, const uint8_t* record) {
                       if (!Pass(at)) return false;
                       const KeyRecord k = DecodeKeyRecord(record);
                       const std::string key =
                           "key " + Name(k.nameLength, k.nameOffset) + " of " + app;
                       Claim(at, KEY_RECORD_SIZE, HeapKind::kKey, key);
                       Claim(k.nameOffset, k.nameLength, HeapKind::kName, "name of " + key);
                       // Claims the capacity, not the length: 5 bytes held in a block of 8 make
                       // one 8-byte range, so the slack is not shown as lost.
                       Claim(k.dataOffset, k.dataCapacity, HeapKind::kValue,
                             "value of " + key + " (" + std::to_string(k.dataLength) + " of " +
                                 std::to_string(k.dataCapacity) + " bytes used)");
                       return true;
                     });
  }

  void Applications() {
    WalkClassicChain(image, DecodeProfileHeader(image.bytes).firstApp, HEADER_FIRST_APP,
                     APP_RECORD_SIZE, [&](uint32_t at, uint32_t, const uint8_t* record) {
                       if (!Pass(at)) return false;
                       const AppRecord a = DecodeAppRecord(record);
                       const std::string app = Name(a.nameLength, a.nameOffset);
                       Claim(at, APP_RECORD_SIZE, HeapKind::kApplication, "application " + app);
                       Claim(a.nameOffset, a.nameLength, HeapKind::kName,
                             "name of application " + app);
                       Keys(at, a.firstKey, app);
                       return true;
                     });
  }

  void FreeList() {
    WalkClassicChain(image, DecodeProfileHeader(image.bytes).firstFree, HEADER_FIRST_FREE,
                     FREE_DESCRIPTOR_SIZE, [&](uint32_t at, uint32_t, const uint8_t* record) {
                       if (!Pass(at)) return false;
                       const FreeDescriptor d = DecodeFreeDescriptor(record);
                       Claim(at, FREE_DESCRIPTOR_SIZE, HeapKind::kDescriptor,
                             d.isEmpty != 0 ? "empty free descriptor" : "free descriptor");
                       // An empty descriptor still occupies its own record, but its block fields
                       // are ignored, so they claim no bytes.
                       if (d.isEmpty == 0) {
                         Claim(d.blockStart, d.blockSize, HeapKind::kFreeBlock,
                               "free block of the descriptor at " + std::to_string(at));
                       }
                       return true;
                     });
  }
};

}  // namespace

const char* HeapKindName(HeapKind kind) {
  switch (kind) {
    case HeapKind::kHeader:
      return "header";
    case HeapKind::kApplication:
      return "application";
    case HeapKind::kKey:
      return "key";
    case HeapKind::kName:
      return "name";
    case HeapKind::kValue:
      return "value";
    case HeapKind::kFreeBlock:
      return "free";
    case HeapKind::kDescriptor:
      return "descriptor";
    case HeapKind::kLost:
      return "lost";
  }
  return "lost";
}
std::vector<HeapRange> MapHeap(std::string_view file) {
  // Offsets are 32-bit, so the size is capped before the cast: 0x100000010 becomes 0xFFFFFFFF,
  // where the cast alone would give 0x10.
  const uint32_t limit = static_cast<uint32_t>(std::min<uint64_t>(file.size(), 0xFFFFFFFFu));
  Mapper m;
  m.file = file;
  m.image.bytes = reinterpret_cast<const uint8_t*>(file.data());
  m.image.limit = limit;
  std::vector<HeapRange> out;
  // The walks decode the header, so they must not start on fewer bytes than it takes. An empty
  // file gives no ranges at all.
  if (file.size() < PROFILE_HEADER_SIZE) {
    if (!file.empty()) out.push_back({0, limit, HeapKind::kLost, "nothing"});
    return out;
  }
  m.claims.push_back({0, PROFILE_HEADER_SIZE, HeapKind::kHeader, "header"});
  m.Applications();
  // Runs after the application walk, so a free-list link onto a record already passed ends the
  // free list there, and the application or key keeps its claim.
  m.FreeList();
  // Stability matters for claims with the same start: they stay in walk order, and the sweep below
  // favours the earlier one.
  std::stable_sort(m.claims.begin(), m.claims.end(),
                   [](const HeapRange& a, const HeapRange& b) { return a.start < b.start; });
  // The end of what is already in out. With a 20-byte header, claims [40,60) and [50,70) and an
  // 80-byte file, the result is [0,20), lost [20,40), [40,60), [60,70) and lost [70,80).
  uint32_t covered = 0;
  for (HeapRange& r : m.claims) {
    if (r.end <= covered) continue;  // claimed already by a block that starts first
    if (r.start > covered) out.push_back({covered, r.start, HeapKind::kLost, "nothing"});
    r.start = std::max(r.start, covered);
    covered = r.end;
    out.push_back(std::move(r));
  }
  if (covered < limit) out.push_back({covered, limit, HeapKind::kLost, "nothing"});
  return out;
}

}  // namespace profkit
