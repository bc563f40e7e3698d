#include "access/profile_salvage.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "access/text_escape.h"
#include "format/classic_records.h"
#include "format/le_bytes.h"
#include "profile/service/profile_service.h"

namespace profkit {

namespace {

// What a byte of the file is known to be, for the search of step 3.
enum : uint8_t { kUnknown = 0, kTaken = 1, kStale = 2 };

struct FoundApp {
  uint32_t at = 0;
  uint32_t firstKey = 0;
  std::string name;
  std::vector<ProfileKey> keys;
  std::vector<uint32_t> keyRecords;  // the record offset of each of keys
  bool cut = false;  // its key chain ended at a link or record that cannot be trusted
};

// A record whose place tells whose keys follow it: the index of its application in apps,
// or -1 for an application record that cannot be trusted.
struct RecordMark {
  uint32_t at = 0;
  int app = -1;
};

struct Salvager {
  std::string_view file;
  uint32_t limit = 0;       // bytes that may be read
  uint32_t writtenEnd = 0;  // the header's fileEnd, when the header reads as written
  std::vector<uint8_t> bytesAre;
  SalvageResult result;
  std::unordered_set<uint32_t> appSeen;
  std::unordered_set<uint32_t> keySeen;
  std::unordered_set<uint32_t> firstKeys;
  // Key records the chains of two or more applications reach, and the application each
  // belongs to (-1: it cannot be told).
  std::unordered_map<uint32_t, int> sharedOwner;
  std::vector<FoundApp> apps;
  std::vector<RecordMark> marks;
  // The first keys of application records that cannot be trusted: lost once every chain
  // that can be trusted has taken its keys (a link that went astray may land on anything,
  // and what such a record names as its keys may be another application's).
  std::vector<uint32_t> keysOfDamaged;
  // In a damaged file: where the next links of the key records in the whole file (each
  // offset read as a key record with its fields as the store writes them) lead. A key
  // record read 4 bytes early looks like a sound application record (the same first link
  // and name fields), so a damaged link that leads there, to a record whose name does not
  // directly follow it, leads to no application. (The other way round, a key link that
  // leads 4 bytes into an application record reached is a bad link too.)
  std::unordered_set<uint32_t> keyTargets;
  // The name blocks those key records name, each with the first record naming it.
  std::unordered_multimap<uint32_t, uint32_t> keyNameBlocks;
  bool keyTargetsFound = false;
  // What tells that keys found by layout may belong to the one key chain that was cut: the
  // header as written (fileEnd the file's length), the whole free list read (else the
  // records of deleted keys lie among the bytes searched) and no application chain cut
  // (else the keys may be a lost application's).
  std::unordered_set<std::string> lossesSaid;
  bool headerSound = false;
  bool freeListWhole = false;
  bool appChainCut = false;

  const uint8_t* At(uint32_t offset) const {
    return reinterpret_cast<const uint8_t*>(file.data()) + offset;
  }
  bool Inside(uint32_t offset, uint32_t size) const {
    return offset >= PROFILE_HEADER_SIZE && offset <= limit && size <= limit - offset;
  }
  void SetBytes(uint32_t offset, uint32_t size, uint8_t what) {
    if (Inside(offset, size)) std::fill_n(bytesAre.begin() + offset, size, what);
  }
  bool AllUnknown(uint32_t offset, uint32_t size) const {
    if (!Inside(offset, size)) return false;
    const auto from = bytesAre.begin() + offset;
    return std::all_of(from, from + size, [](uint8_t b) { return b == kUnknown; });
  }

  static std::string Where(uint32_t offset, uint32_t length) {
    return std::to_string(offset) + " (length " + std::to_string(length) + ")";
  }
  std::string LinkReason(const char* what, uint32_t link) const {
    return std::string(what) + " link " + std::to_string(link) +
           (link < PROFILE_HEADER_SIZE ? " points into the header" : " lies outside the file");
  }

  // "" when the name is sound; *name gets its bytes without the NUL.
  std::string NameProblem(uint16_t length, uint32_t offset, std::string* name) const {
    if (length == 0) return "name length is 0";
    if (!Inside(offset, length))
      return "name at " + Where(offset, length) + " lies outside the file";
    const std::string_view bytes = file.substr(offset, length);
    if (bytes.back() != '\0') return "name does not end in NUL";
    if (bytes.find('\0') != length - 1u) return "name holds a NUL before its end";
    name->assign(bytes.substr(0, length - 1u));
    return {};
  }

  // "" when the key record at `at` (inside the file) is sound.
  std::string KeyProblem(uint32_t at, KeyRecord* k, ProfileKey* key, bool* nameKnown) const {
    *k = DecodeKeyRecord(At(at));
    std::string reason = NameProblem(k->nameLength, k->nameOffset, &key->name);
    *nameKnown = reason.empty();
    if (!reason.empty()) return reason;
    // The store never writes a value longer than its block, nor a block in the header or
    // past the end of the file as written (a record that says so was written over; the
    // end of a file cut short may lie inside a block).
    if (k->dataLength > k->dataCapacity) {
      return "value length " + std::to_string(k->dataLength) + " exceeds its block of " +
             std::to_string(k->dataCapacity);
    }
    if (k->dataCapacity != 0 &&
        (k->dataOffset < PROFILE_HEADER_SIZE ||
         uint64_t{k->dataOffset} + k->dataCapacity > std::max<uint64_t>(writtenEnd, limit))) {
      return "value at " + Where(k->dataOffset, k->dataCapacity) +
             (k->dataOffset < PROFILE_HEADER_SIZE ? " reaches into the header"
                                                  : " lies outside the file");
    }
    // Nor an offset without a block: the store clears the offset with the block. The check
    // lets it pass, so only in a damaged file is such a record taken as written over.
    if (result.damaged && k->dataCapacity == 0 && k->dataOffset != 0) {
      return "value offset " + std::to_string(k->dataOffset) + " without a block";
    }
    if (k->dataLength != 0) {
      if (!Inside(k->dataOffset, k->dataLength)) {
        return "value at " + Where(k->dataOffset, k->dataLength) + " lies outside the file";
      }
      key->value.assign(file.substr(k->dataOffset, k->dataLength));
    }
    return {};
  }

  void Lose(LossKind kind, uint32_t offset, const std::string* app, const std::string* key,
            std::string reason) {
    SalvageLoss loss;
    loss.kind = kind;
    loss.offset = offset;
    if (app != nullptr) {
      loss.appKnown = true;
      loss.app = *app;
    }
    if (key != nullptr) {
      loss.keyKnown = true;
      loss.key = *key;
    }
    loss.reason = std::move(reason);
    // A record or link met again (a candidate walked a second time) is one loss.
    if (!lossesSaid
             .insert(std::to_string(static_cast<int>(kind)) + ":" + std::to_string(offset) + ":" +
                     loss.reason)
             .second) {
      return;
    }
    result.lost.push_back(std::move(loss));
  }

  void FreeList() {
    std::unordered_set<uint32_t> seen;
    freeListWhole = false;
    for (uint32_t at = DecodeProfileHeader(At(0)).firstFree; at != 0;) {
      if (!Inside(at, FREE_DESCRIPTOR_SIZE) || !seen.insert(at).second) return;
      const FreeDescriptor d = DecodeFreeDescriptor(At(at));
      // A descriptor that is not as the allocator writes them is no evidence (a damaged
      // link may lead anywhere, a record above all): the list ends there.
      const bool formed =
          d.isEmpty == 1 ? d.blockStart == 0 && d.blockSize == 0
                         : d.isEmpty == 0 && d.blockSize != 0 && Inside(d.blockStart, d.blockSize);
      if (!formed) return;
      SetBytes(at, FREE_DESCRIPTOR_SIZE, kStale);
      if (d.isEmpty == 0) SetBytes(d.blockStart, d.blockSize, kStale);
      at = d.nextFree;
    }
    freeListWhole = true;
  }

  // The rest of a free list whose walk broke off, or whose head the header lost: descriptors
  // as the allocator writes them in bytes no walk reached, each non-empty one naming a block
  // of such bytes, two or more linked one to the next in ascending block order (to the
  // list's end, or to a descriptor the damage took). What they name is stale space, as in
  // step 1: the records of deleted keys lie there.
  void FreeByLayout() {
    std::vector<uint32_t> known(limit + 1u, 0);  // bytes not unknown before each offset
    for (uint32_t i = 0; i < limit; ++i) known[i + 1] = known[i] + (bytesAre[i] != kUnknown);
    const auto unknown = [&](uint32_t offset, uint32_t size) {
      return Inside(offset, size) && known[offset + size] == known[offset];
    };
    std::unordered_map<uint32_t, FreeDescriptor> candidates;
    for (uint32_t at = PROFILE_HEADER_SIZE; Inside(at, FREE_DESCRIPTOR_SIZE); ++at) {
      if (!unknown(at, FREE_DESCRIPTOR_SIZE)) continue;
      const FreeDescriptor d = DecodeFreeDescriptor(At(at));
      const bool formed = d.isEmpty == 1
                              ? d.blockStart == 0 && d.blockSize == 0
                              : d.isEmpty == 0 && d.blockSize != 0 &&
                                    unknown(d.blockStart, d.blockSize) &&
                                    !Overlaps(at, FREE_DESCRIPTOR_SIZE, d.blockStart, d.blockSize);
      if (formed && (d.nextFree == 0 || Inside(d.nextFree, FREE_DESCRIPTOR_SIZE))) {
        candidates.emplace(at, d);
      }
    }
    // For each candidate, the descriptors from it to the list's end when they hold (0: they
    // do not), and the first block start among them, for the order. Each is found once.
    struct Rest {
      uint32_t length = 0;
      uint32_t firstStart = 0;  // 0: only empty descriptors
    };
    std::unordered_map<uint32_t, Rest> rest;
    for (const auto& candidate : candidates) {
      std::vector<uint32_t> path;
      std::unordered_set<uint32_t> onPath;
      Rest after;  // what follows the last of path
      bool holds = false;
      for (uint32_t at = candidate.first;;) {
        if (const auto r = rest.find(at); r != rest.end()) {
          after = r->second;
          holds = after.length != 0;
          break;
        }
        const auto c = candidates.find(at);
        if (c == candidates.end()) {  // the list's end, or a descriptor the damage took
          holds = true;
          break;
        }
        if (!onPath.insert(at).second) break;  // a loop: no list
        path.push_back(at);
        if (c->second.nextFree == 0) {
          holds = true;
          break;
        }
        at = c->second.nextFree;
      }
      for (auto p = path.rbegin(); p != path.rend(); ++p) {
        const FreeDescriptor& d = candidates[*p];
        Rest here;
        if (holds &&
            !(d.isEmpty == 0 && after.firstStart != 0 && d.blockStart >= after.firstStart)) {
          here.length = after.length + 1;
          here.firstStart = d.isEmpty == 0 ? d.blockStart : after.firstStart;
        } else {
          holds = false;
        }
        rest[*p] = here;
        after = here;
      }
    }
    for (const auto& [head, r] : rest) {
      if (r.length < 2) continue;
      for (uint32_t at = head; candidates.count(at) != 0;) {
        const FreeDescriptor& d = candidates[at];
        SetBytes(at, FREE_DESCRIPTOR_SIZE, kStale);
        if (d.isEmpty == 0) SetBytes(d.blockStart, d.blockSize, kStale);
        at = d.nextFree;
      }
    }
  }

  // The keys of an application record that cannot be trusted: named where they can be read,
  // and taken out of the search so that no other application gets them.
  void LoseKeysOf(uint32_t link) {
    while (link != 0 && Inside(link, KEY_RECORD_SIZE) && keySeen.insert(link).second) {
      KeyRecord k;
      ProfileKey key;
      bool nameKnown = false;
      if (KeyProblem(link, &k, &key, &nameKnown).empty()) SetBytes(link, KEY_RECORD_SIZE, kTaken);
      Lose(LossKind::kKey, link, nullptr, nameKnown ? &key.name : nullptr,
           "its application record cannot be trusted");
      link = k.nextKey;
    }
  }

  // Walks an application chain from link (stored at field); returns at its end or at the
  // first link that cannot be followed.
  void WalkApps(uint32_t link, uint32_t field) {
    while (link != 0) {
      if (appSeen.count(link) != 0) {
        Lose(LossKind::kLink, field, nullptr, nullptr,
             "application chain loops back to " + std::to_string(link));
        appChainCut = true;
        return;
      }
      if (!Inside(link, APP_RECORD_SIZE)) {
        Lose(LossKind::kLink, field, nullptr, nullptr, LinkReason("application", link));
        appChainCut = true;
        return;
      }
      if (result.damaged && DecodeAppRecord(At(link)).nameOffset != link + APP_RECORD_SIZE) {
        KeyTargets();
        const char* keyThere = LinkedAsKey(link + 4) ? "a key record that a key link leads to"
                               : CopiedKey(link + 4)
                                   ? "a copy of a key record (another one names its name)"
                                   : nullptr;
        if (keyThere != nullptr) {
          Lose(LossKind::kLink, field, nullptr, nullptr,
               "application link " + std::to_string(link) + " leads 4 bytes before " + keyThere +
                   ", its name not directly after it as an application's would be");
          appChainCut = true;
          return;
        }
      }
      appSeen.insert(link);
      const AppRecord a = DecodeAppRecord(At(link));
      FoundApp app;
      app.at = link;
      app.firstKey = a.firstKey;
      const std::string reason = NameProblem(a.nameLength, a.nameOffset, &app.name);
      // Only a sound record is taken: a bad link may land inside a record the search can
      // still find.
      if (reason.empty()) {
        SetBytes(link, APP_RECORD_SIZE, kTaken);
        SetBytes(a.nameOffset, a.nameLength, kTaken);
        marks.push_back({link, static_cast<int>(apps.size())});
        apps.push_back(std::move(app));
      } else {
        Lose(LossKind::kApplication, link, nullptr, nullptr, reason);
        marks.push_back({link, -1});
        keysOfDamaged.push_back(a.firstKey);
      }
      field = link;
      link = a.nextApp;
    }
  }

  // Walks the key chain of apps[index] from link (stored at field).
  void WalkKeys(size_t index, uint32_t link, uint32_t field) {
    const std::string appName = apps[index].name;
    bool first = true;
    bool lastBad = false;  // the record just passed cannot be trusted, nor its nextKey
    while (link != 0) {
      if (const auto shared = sharedOwner.find(link); shared != sharedOwner.end()) {
        if (shared->second != static_cast<int>(index)) {
          const int owner = shared->second;
          Lose(LossKind::kLink, field, &appName, nullptr,
               owner < 0 ? "key chain runs into a key record at " + std::to_string(link) +
                               " that another application's chain reaches too; whose it is "
                               "cannot be told"
               : apps[static_cast<size_t>(owner)].firstKey == link
                   ? "key chain runs into the first key record of another application, at " +
                         std::to_string(link)
                   : "key chain runs into the key chain of application \"" +
                         CEscape(apps[static_cast<size_t>(owner)].name, {.quote = true}) +
                         "\", at " + std::to_string(link));
          apps[index].cut = true;
          return;
        }
      }
      if (keySeen.count(link) != 0) {
        Lose(LossKind::kLink, field, &appName, nullptr,
             "key chain runs into the key record at " + std::to_string(link) + ", reached before");
        apps[index].cut = true;
        return;
      }
      if (sharedOwner.count(link) == 0 && !first && firstKeys.count(link) != 0) {
        Lose(LossKind::kLink, field, &appName, nullptr,
             "key chain runs into the first key record of another application, at " +
                 std::to_string(link));
        apps[index].cut = true;
        return;
      }
      if (!Inside(link, KEY_RECORD_SIZE) && Inside(link, 4) && limit - link < KEY_RECORD_SIZE) {
        // A record the end of the file cuts short is lost, but its next link is still there
        // and leads on as that of any record that cannot be trusted.
        first = false;
        keySeen.insert(link);
        Lose(LossKind::kKey, link, &appName, nullptr,
             "the record is cut short by the end of the file");
        field = link;
        link = GetU32(At(link));
        // Its next link reading 0 ends the chain there: nothing of it was cut off.
        lastBad = link != 0;
        continue;
      }
      if (!Inside(link, KEY_RECORD_SIZE)) {
        Lose(LossKind::kLink, field, &appName, nullptr, LinkReason("key", link));
        apps[index].cut = true;
        return;
      }
      if (appSeen.count(link - 4) != 0) {
        Lose(LossKind::kLink, field, &appName, nullptr,
             "key link " + std::to_string(link) + " leads into the application record at " +
                 std::to_string(link - 4));
        apps[index].cut = true;
        return;
      }
      first = false;
      keySeen.insert(link);
      KeyRecord k;
      ProfileKey key;
      bool nameKnown = false;
      const std::string reason = KeyProblem(link, &k, &key, &nameKnown);
      marks.push_back({link, static_cast<int>(index)});
      if (reason.empty()) {
        SetBytes(link, KEY_RECORD_SIZE, kTaken);
        SetBytes(k.nameOffset, k.nameLength, kTaken);
        if (k.dataLength != 0) SetBytes(k.dataOffset, k.dataLength, kTaken);
        apps[index].keys.push_back(std::move(key));
        apps[index].keyRecords.push_back(link);
        lastBad = false;
      } else {
        lastBad = true;
        Lose(LossKind::kKey, link, &appName, nameKnown ? &key.name : nullptr, reason);
      }
      field = link;
      link = k.nextKey;
    }
    // A chain that ends at a record that cannot be trusted may have gone on.
    if (lastBad) apps[index].cut = true;
  }

  // Where the key chains of several applications run into one another (a damaged link led
  // one of them into another's chain), decides whose the records from there on are, before
  // any chain is walked, so that the order of the applications does not decide it. The
  // evidence is the layout: the record that lies nearest before the shared one in the file
  // and is reached by one chain only (or is an application record) tells its owner, when
  // that is one of the chains in question; writers place an application's records
  // together, a chain's next record after the one before it. Failing that, a shared record
  // that is exactly one of them's first key is that one's; else it is nobody's.
  // What DecideSharedKeys works from: the chains that reach each key record, those that
  // reach it through sound records only (the next link of a record that cannot be trusted
  // is no better than the record), which records are sound, and the records whose owner is
  // known, in file order.
  struct SharedChains {
    std::unordered_map<uint32_t, std::vector<int>> reachedBy;
    std::unordered_map<uint32_t, std::vector<int>> reachedSoundly;
    std::unordered_map<uint32_t, bool> soundRecord;
    std::vector<RecordMark> evidence;
  };

  // Calls step(i, at) for each key record of apps[i]'s chain in its order, to its end, to a
  // link outside the file or back into it, or until step returns false.
  template <typename Step>
  void ForEachChainRecord(size_t i, Step step) const {
    std::unordered_set<uint32_t> own;
    for (uint32_t at = apps[i].firstKey;
         at != 0 && Inside(at, KEY_RECORD_SIZE) && own.insert(at).second;
         at = DecodeKeyRecord(At(at)).nextKey) {
      if (!step(at)) return;
    }
  }

  // Fills c.reachedBy. Chains that run into one another are walked once each here, so many
  // applications led into one long chain cost their number times its length: false past a
  // budget in proportion to the file.
  bool ChainsReaching(SharedChains& c) const {
    const uint64_t budget = 16 * (uint64_t{limit} / KEY_RECORD_SIZE) + 4096;
    uint64_t steps = 0;
    bool withinBudget = true;
    for (size_t i = 0; i < apps.size() && withinBudget; ++i) {
      ForEachChainRecord(i, [&](uint32_t at) {
        if (++steps > budget) return withinBudget = false;
        c.reachedBy[at].push_back(static_cast<int>(i));
        return true;
      });
    }
    return withinBudget;
  }

  bool SoundKeyRecord(SharedChains& c, uint32_t at) const {
    const auto [it, added] = c.soundRecord.try_emplace(at, false);
    if (added) {
      KeyRecord k;
      ProfileKey key;
      bool nameKnown = false;
      it->second = KeyProblem(at, &k, &key, &nameKnown).empty();
    }
    return it->second;
  }

  void ChainsReachingSoundly(SharedChains& c) const {
    for (size_t i = 0; i < apps.size(); ++i) {
      ForEachChainRecord(i, [&](uint32_t at) {
        c.reachedSoundly[at].push_back(static_cast<int>(i));
        return SoundKeyRecord(c, at);
      });
    }
  }

  // The application records and the sound key records one chain only reaches, sorted by
  // offset, into c.evidence; false when no record is reached by two chains.
  bool GatherEvidence(SharedChains& c) const {
    c.evidence = marks;  // the application records
    bool anyShared = false;
    for (const auto& [at, by] : c.reachedBy) {
      if (by.size() == 1) {
        // Only a sound key record tells whose its neighbours are: a link that went astray
        // may land on anything, an application record above all.
        if (appSeen.count(at) == 0 && SoundKeyRecord(c, at)) {
          c.evidence.push_back({at, by.front()});
        }
      } else {
        anyShared = true;
      }
    }
    if (!anyShared) return false;
    std::sort(c.evidence.begin(), c.evidence.end(),
              [](const RecordMark& a, const RecordMark& b) { return a.at < b.at; });
    return true;
  }

  // The owner of the shared record at `at`: the one chain reaching it soundly, else the
  // owner of the nearest record before it when that is one of its chains, else the one
  // chain it is the first key of; -1 when none of these tells.
  int DecideOwner(SharedChains& c, uint32_t at) const {
    const std::vector<int>& by = c.reachedBy[at];
    if (const auto s = c.reachedSoundly.find(at);
        s != c.reachedSoundly.end() && s->second.size() == 1) {
      return s->second.front();
    }
    auto it = std::lower_bound(c.evidence.begin(), c.evidence.end(), at,
                               [](const RecordMark& m, uint32_t o) { return m.at < o; });
    if (it != c.evidence.begin() &&
        std::find(by.begin(), by.end(), std::prev(it)->app) != by.end()) {
      return std::prev(it)->app;
    }
    int owner = -1;
    for (const int a : by) {
      if (apps[static_cast<size_t>(a)].firstKey != at) continue;
      if (owner != -1) return -1;
      owner = a;
    }
    return owner;
  }

  // Each chain in its order: where chains meet the owner is decided; the records after
  // that, reached by the same chains, go with it.
  void AssignSharedOwners(SharedChains& c) {
    for (size_t i = 0; i < apps.size(); ++i) {
      uint32_t previous = 0;
      ForEachChainRecord(i, [&](uint32_t at) {
        if (c.reachedBy[at].size() >= 2 && sharedOwner.count(at) == 0) {
          const auto before = sharedOwner.find(previous);
          sharedOwner[at] = before != sharedOwner.end() && c.reachedBy[previous] == c.reachedBy[at]
                                ? before->second
                                : DecideOwner(c, at);
        }
        previous = at;
        return true;
      });
    }
  }

  // Where the key chains of several applications run into one another (a damaged link led
  // one of them into another's chain), decides whose the records from there on are, before
  // any chain is walked, so that the order of the applications does not decide it. The
  // evidence is the layout: the record that lies nearest before the shared one in the file
  // and is reached by one chain only (or is an application record) tells its owner, when
  // that is one of the chains in question; writers place an application's records
  // together, a chain's next record after the one before it. Failing that, a shared record
  // that is exactly one of them's first key is that one's; else it is nobody's. Past the
  // budget of ChainsReaching nothing is decided and the chains keep what their order gives
  // them.
  void DecideSharedKeys() {
    SharedChains c;
    if (!ChainsReaching(c)) return;
    if (std::none_of(c.reachedBy.begin(), c.reachedBy.end(),
                     [](const auto& r) { return r.second.size() > 1; })) {
      return;
    }
    ChainsReachingSoundly(c);
    if (!GatherEvidence(c)) return;
    AssignSharedOwners(c);
  }

  // An application record no walk reached, its fields as the store writes them (reserved
  // 0, name capacity equal to its length) and its sound name in bytes no walk reached:
  // directly after the record, or anywhere when its next link could be one and its first
  // key is a key record as KeyUnreached finds them (the store places a name wherever it has
  // room). A key record read 4 bytes in has the same first link and name fields, so the
  // second form is refused where the bytes are rather that key record: where a key link
  // leads to at + 4, or where the name directly follows that key record.
  bool AppByLayout(uint32_t at) const {
    if (!AllUnknown(at, APP_RECORD_SIZE)) return false;
    const AppRecord a = DecodeAppRecord(At(at));
    std::string name;
    if (a.reserved != 0 || a.nameCapacity != a.nameLength ||
        Overlaps(a.nameOffset, a.nameLength, at, APP_RECORD_SIZE) ||
        !AllUnknown(a.nameOffset, a.nameLength) ||
        !NameProblem(a.nameLength, a.nameOffset, &name).empty()) {
      return false;
    }
    // The engine deletes an application's keys before its record: a record without keys is
    // a deleted application's.
    if (a.firstKey == 0) return false;
    if (a.nameOffset == at + APP_RECORD_SIZE) return true;
    return LinkCouldBe(a.nextApp, APP_RECORD_SIZE) && a.nameOffset != at + 4 + KEY_RECORD_SIZE &&
           !LinkedAsKey(at + 4) && !KeyWithValue(at + 4) && !CopiedKey(at + 4) &&
           !Overlaps(a.firstKey, KEY_RECORD_SIZE, at, APP_RECORD_SIZE) &&
           KeyUnreached(a.firstKey, true);
  }

  // The bytes at `at` read as a key record as the store writes them, with a value: reserved
  // 0, a name of at least one byte before its NUL with its capacity equal to its length, a
  // value block of one byte or more inside the file, outside the record and its name, that
  // holds the value, a next link that could be one. (An application record whose name lies
  // elsewhere, read 4 bytes in, has the same name and a first link for its next one; what
  // tells them apart is the value: there, the bytes after the application record.)
  bool KeyWithValue(uint32_t at) const {
    if (!Inside(at, KEY_RECORD_SIZE)) return false;
    const KeyRecord k = DecodeKeyRecord(At(at));
    std::string name;
    return k.reserved == 0 && k.nameCapacity == k.nameLength && k.nameLength >= 2 &&
           k.dataLength != 0 && k.dataLength <= k.dataCapacity &&
           BlockCouldBe(k.dataOffset, k.dataCapacity) &&
           !Overlaps(k.dataOffset, k.dataCapacity, at, KEY_RECORD_SIZE) &&
           !Overlaps(k.dataOffset, k.dataCapacity, k.nameOffset, k.nameLength) &&
           (k.nextKey == 0 || Inside(k.nextKey, KEY_RECORD_SIZE)) &&
           NameProblem(k.nameLength, k.nameOffset, &name).empty();
  }

  // The bytes at `at` read as a key record with a value, and another key record names the
  // same name block: a copy of a key record (a sector written to the wrong place), which
  // read 4 bytes early would pass for an application record.
  bool CopiedKey(uint32_t at) const {
    if (!KeyWithValue(at)) return false;
    const auto [from, to] = keyNameBlocks.equal_range(DecodeKeyRecord(At(at)).nameOffset);
    return std::any_of(from, to, [at](const auto& named) { return named.second != at; });
  }

  // A key link leads to at: the next link of a key record anywhere in the file, or the
  // first key of an application record reached (sound or not).
  bool LinkedAsKey(uint32_t at) const {
    return keyTargets.count(at) != 0 || firstKeys.count(at) != 0 ||
           std::find(keysOfDamaged.begin(), keysOfDamaged.end(), at) != keysOfDamaged.end();
  }

  // A link or block a record found by its layout may name: none (a link of 0), one inside
  // the file, or, in a file cut short, one where the file went on (the header's fileEnd
  // says how far).
  bool LinkCouldBe(uint32_t link, uint32_t size) const {
    return link == 0 || BlockCouldBe(link, size);
  }
  bool BlockCouldBe(uint32_t offset, uint32_t size) const {
    return Inside(offset, size) || (limit < writtenEnd && offset >= PROFILE_HEADER_SIZE &&
                                    uint64_t{offset} + size <= writtenEnd);
  }

  static bool Overlaps(uint32_t a, uint32_t aSize, uint32_t b, uint32_t bSize) {
    return uint64_t{a} < uint64_t{b} + bSize && uint64_t{b} < uint64_t{a} + aSize;
  }

  // A sound key record no walk reached, its name and value in bytes no walk reached.
  // Found once, when first asked for.
  const std::unordered_set<uint32_t>& KeyTargets() {
    if (keyTargetsFound) return keyTargets;
    keyTargetsFound = true;
    for (uint32_t at = PROFILE_HEADER_SIZE; Inside(at, KEY_RECORD_SIZE); ++at) {
      const KeyRecord k = DecodeKeyRecord(At(at));
      if (k.reserved == 0 && k.nameCapacity == k.nameLength && k.nameLength >= 2 &&
          k.dataLength <= k.dataCapacity && Inside(k.nextKey, KEY_RECORD_SIZE)) {
        std::string name;
        if (NameProblem(k.nameLength, k.nameOffset, &name).empty()) {
          keyTargets.insert(k.nextKey);
          keyNameBlocks.emplace(k.nameOffset, at);
        }
      }
    }
    return keyTargets;
  }

  // byLayout asks more of a record that no link leads to: the fields as the store writes
  // them (reserved 0, name capacity equal to its length, the value within its capacity), a
  // name of at least one byte before its NUL, and a next link that could be one.
  bool KeyUnreached(uint32_t at, bool byLayout) const {
    if (!AllUnknown(at, KEY_RECORD_SIZE)) return false;
    KeyRecord k;
    ProfileKey key;
    bool nameKnown = false;
    if (!KeyProblem(at, &k, &key, &nameKnown).empty()) return false;
    if (byLayout && (k.reserved != 0 || k.nameCapacity != k.nameLength || k.nameLength < 2 ||
                     k.dataLength > k.dataCapacity || !LinkCouldBe(k.nextKey, KEY_RECORD_SIZE))) {
      return false;
    }
    // A name or value inside the record itself is none: an application record read 4
    // bytes in looks like a key record whose name follows it.
    return !Overlaps(k.nameOffset, k.nameLength, at, KEY_RECORD_SIZE) &&
           (k.dataLength == 0 || !Overlaps(k.dataOffset, k.dataLength, at, KEY_RECORD_SIZE)) &&
           AllUnknown(k.nameOffset, k.nameLength) &&
           (k.dataLength == 0 || AllUnknown(k.dataOffset, k.dataLength));
  }

  // The application a chain of keys found by layout belongs to: the one application whose
  // key chain was cut; when none was, the owner of the nearest record before head in the
  // file. -1 when that cannot be told: several chains were cut (any of them may have led
  // there), or the nearest record is a damaged application record, or there is none.
  int OwnerOf() const {
    if (!result.damaged || !keysOfDamaged.empty() || !headerSound || !freeListWhole ||
        appChainCut) {
      return -1;
    }
    int cut = -1;
    for (size_t i = 0; i < apps.size(); ++i) {
      if (!apps[i].cut) continue;
      if (cut >= 0) return -1;
      cut = static_cast<int>(i);
    }
    return cut;
  }

  void AppsByLayout() {
    KeyTargets();
    std::vector<uint32_t> found;
    std::unordered_set<uint32_t> targets;
    for (uint32_t at = PROFILE_HEADER_SIZE; Inside(at, APP_RECORD_SIZE); ++at) {
      if (AppByLayout(at)) {
        found.push_back(at);
        targets.insert(DecodeAppRecord(At(at)).nextApp);
      }
    }
    // Heads of chains first, so that each chain is taken in its order; then what is left
    // (chains that loop).
    for (int pass = 0; pass < 2; ++pass) {
      for (const uint32_t at : found) {
        if (appSeen.count(at) != 0 || (pass == 0 && targets.count(at) != 0)) continue;
        const size_t before = apps.size();
        WalkApps(at, at);
        result.foundByLayout += static_cast<uint32_t>(apps.size() - before);
        for (size_t i = before; i < apps.size(); ++i) {
          firstKeys.insert(apps[i].firstKey);
        }
        for (size_t i = before; i < apps.size(); ++i) {
          WalkKeys(i, apps[i].firstKey, apps[i].at + 4);
        }
      }
    }
  }

  void KeysByLayout() {
    const std::unordered_set<uint32_t> walkedKeys = keySeen;
    std::vector<uint32_t> found;
    std::unordered_set<uint32_t> targets;
    for (uint32_t at = PROFILE_HEADER_SIZE; Inside(at, KEY_RECORD_SIZE); ++at) {
      if (KeyUnreached(at, true)) {
        found.push_back(at);
        targets.insert(DecodeKeyRecord(At(at)).nextKey);
      }
    }
    for (int pass = 0; pass < 2; ++pass) {
      for (const uint32_t head : found) {
        if (keySeen.count(head) != 0 || (pass == 0 && targets.count(head) != 0)) continue;
        std::vector<uint32_t> chain;
        uint32_t end = head;
        for (; end != 0 && keySeen.count(end) == 0 && KeyUnreached(end, false);
             end = DecodeKeyRecord(At(end)).nextKey) {
          keySeen.insert(end);
          chain.push_back(end);
        }
        // A chain that leads into a key a walk reached is that of deleted keys: a key is
        // deleted by linking its predecessor past it, and its record keeps its next link.
        // So is one that leads into a free block: the records there are deleted ones.
        const bool deleted =
            end != 0 && (walkedKeys.count(end) != 0 || (Inside(end, 1) && bytesAre[end] == kStale));
        const int owner = deleted ? -1 : OwnerOf();
        const bool anyCut =
            appChainCut || !keysOfDamaged.empty() ||
            std::any_of(apps.begin(), apps.end(), [](const FoundApp& a) { return a.cut; });
        for (const uint32_t at : chain) {
          KeyRecord k;
          ProfileKey key;
          bool nameKnown = false;
          KeyProblem(at, &k, &key, &nameKnown);
          SetBytes(at, KEY_RECORD_SIZE, kTaken);
          SetBytes(k.nameOffset, k.nameLength, kTaken);
          if (k.dataLength != 0) SetBytes(k.dataOffset, k.dataLength, kTaken);
          if (deleted) continue;
          if (owner < 0) {
            Lose(LossKind::kKey, at, nullptr, &key.name,
                 anyCut ? "found after a broken link, but its application cannot be told"
                        : "found in bytes no chain reaches (a deleted key's record, or one a "
                          "zeroed link cut off), but its application cannot be told");
          } else {
            apps[static_cast<size_t>(owner)].keys.push_back(std::move(key));
            apps[static_cast<size_t>(owner)].keyRecords.push_back(at);
            ++result.foundByLayout;
          }
        }
      }
    }
  }

  // In a file that passes the check, what the search finds in the bytes that belong to
  // nothing is reported, not recovered: nothing cut those records off but, perhaps, a link
  // zeroed as a writer would write it, and what the file's chains say is all it holds.
  void ReportUnreachedApps(size_t from) {
    for (size_t i = from; i < apps.size(); ++i) {
      const FoundApp& a = apps[i];
      for (size_t k = 0; k < a.keys.size(); ++k) {
        Lose(LossKind::kKey, a.keyRecords[k], &a.name, &a.keys[k].name,
             "its application record at " + std::to_string(a.at) +
                 " lies in bytes no chain of the file reaches (a link to it may be zeroed)");
      }
      marks.erase(std::remove_if(marks.begin(), marks.end(),
                                 [i](const RecordMark& m) { return m.app == static_cast<int>(i); }),
                  marks.end());
    }
    result.foundByLayout -= static_cast<uint32_t>(apps.size() - from);
    apps.resize(from);
  }

  // Merges applications of the same name and drops keys the service would never find.
  void Collect() {
    std::unordered_map<std::string, size_t> appIndex;
    std::vector<std::unordered_set<std::string>> keyNames;
    for (FoundApp& a : apps) {
      auto [it, added] = appIndex.emplace(a.name, result.contents.size());
      if (added) {
        result.contents.push_back({a.name, {}});
        result.appRecords.push_back(a.at);
        keyNames.emplace_back();
      }
      ProfileApp& into = result.contents[it->second];
      for (ProfileKey& k : a.keys) {
        if (!keyNames[it->second].insert(k.name).second) {
          Lose(LossKind::kKey, a.at, &a.name, &k.name,
               "shadowed by an earlier key of that name in the application");
          continue;
        }
        into.keys.push_back(std::move(k));
      }
    }
  }
};

}  // namespace

SalvageResult SalvageProfile(std::string_view file) {
  Salvager s;
  s.file = file;
  if (file.size() < PROFILE_HEADER_SIZE) return s.result;
  s.result.readable = true;
  s.limit = static_cast<uint32_t>(std::min<uint64_t>(file.size(), 0xFFFFFFFFu));
  s.bytesAre.assign(s.limit, kUnknown);
  std::fill_n(s.bytesAre.begin(), PROFILE_HEADER_SIZE, kTaken);
  const CheckReport check =
      CheckProfileBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  s.result.damaged = !check.sound();
  // A sound file with bytes that belong to nothing may hold records a zeroed link cut off.
  const bool search = s.result.damaged || check.unownedBytes != 0;
  const ProfileHeader header = DecodeProfileHeader(s.At(0));
  s.headerSound = header.fileEnd == file.size();
  // The end the file was written to, where its header still reads as the store writes one;
  // else no more than its size.
  s.writtenEnd = header.signature == PROFILE_SIGNATURE ? header.fileEnd : 0;

  s.FreeList();
  s.WalkApps(DecodeProfileHeader(s.At(0)).firstApp, 4);
  for (const FoundApp& a : s.apps) s.firstKeys.insert(a.firstKey);
  if (s.result.damaged) s.DecideSharedKeys();  // a sound file's chains never meet
  for (size_t i = 0; i < s.apps.size(); ++i) {
    s.WalkKeys(i, s.apps[i].firstKey, s.apps[i].at + 4);
  }
  if (search) {
    const size_t walked = s.apps.size();
    s.AppsByLayout();
    if (!s.result.damaged) s.ReportUnreachedApps(walked);
    for (const uint32_t first : s.keysOfDamaged) s.LoseKeysOf(first);
    if (!s.freeListWhole || !s.headerSound) s.FreeByLayout();
    s.KeysByLayout();
  }
  s.Collect();
  return s.result;
}

}  // namespace profkit
