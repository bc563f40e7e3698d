// Differential test: random operation sequences run against the store on a real file and
// against the plain reference implementation of reference_store.h, with the whole file
// compared byte for byte after every step, together with each call's result and status.
//
// The layout any sequence of allocations and releases leaves is part of the file format,
// and so is the order of the writes where a failure part-way shows it: some steps make the
// Nth write fail (or come up short) in both, and what each leaves behind must be the same.
//
// Two kinds of sequence:
//   - records: writes of new and existing keys (shorter, longer and empty values, now and
//     then one large enough to take the file past the image), deletes of keys and
//     applications, unlinks, reads, lists and list sizes, over a few colliding names
//     (letter case, the empty name, names of 1024 and 1025 characters); starting from a
//     new profile or from a file laid out as the other writer of the format lays it out
//     (a zero byte after every name, capacities equal to lengths, empty values without a
//     block);
//   - allocator: AllocAndWrite and FreeSpace of whole blocks and of their front or back
//     parts, with sizes aimed at the free blocks (exact, one off, the block plus its
//     descriptor); starting from a new profile or from a hand-made free list with
//     descriptors in front of their blocks, elsewhere, empty ones among them, and a free
//     block that ends the file.
// A failing sequence names its seed and step; rerun it alone by setting kOnlySeed.
#include <sys/stat.h>

#include <random>
#include <sstream>

#include "tests/store/reference_store.h"
#include "tests/store/store_fixture.h"

namespace profkit {

namespace {

constexpr int kSequences = 2000;  // of each kind
constexpr int kSteps = 40;
constexpr int kOnlySeed = -1;  // >= 0: run only this sequence

// The file lives on a memory file system when there is one: the test is about bytes, and
// every write that lengthens the file is followed by a flush to the device.
std::string DifferentialPath() {
  struct stat st {};
  if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0) {
    static int counter = 0;
    return "/dev/shm/store_diff_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) +
           ".prf";
  }
  return UniqueTempPath("diff");
}

using Rng = std::mt19937;

uint32_t Pick(Rng& rng, uint32_t n) {
  return static_cast<uint32_t>(rng() % n);
}

Bytes RandomBytes(Rng& rng, size_t n) {
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

std::string FirstDifference(const Bytes& got, const Bytes& want) {
  std::ostringstream out;
  out << "store file " << got.size() << " bytes, reference " << want.size() << " bytes";
  const size_t n = std::min(got.size(), want.size());
  for (size_t i = 0; i < n; ++i) {
    if (got[i] != want[i]) {
      out << "; first difference at " << i << ": store " << int{got[i]} << ", reference "
          << int{want[i]};
      break;
    }
  }
  return out.str();
}

const std::vector<std::string>& AppNames() {
  static const std::vector<std::string> names = {
      "App", "app", "APP", "Second", "", "X", std::string(1024, 'L'), std::string(1025, 'L')};
  return names;
}

const std::vector<std::string>& KeyNames() {
  static const std::vector<std::string> names = {"k",
                                                 "K",
                                                 "key",
                                                 "Key",
                                                 "long_key_name",
                                                 "",
                                                 "v2",
                                                 std::string(1024, 'k'),
                                                 std::string(1025, 'k')};
  return names;
}

// Mostly the short names; the two long ones now and then.
const std::string& PickName(Rng& rng, const std::vector<std::string>& names) {
  const size_t shortNames = names.size() - 2;
  if (Pick(rng, 50) == 0) return names[shortNames + Pick(rng, 2)];
  return names[Pick(rng, static_cast<uint32_t>(shortNames))];
}

void Put32At(Bytes& b, uint32_t at, uint32_t v) {
  reference::Put32(b.data() + at, v);
}
void Put16At(Bytes& b, uint32_t at, uint16_t v) {
  reference::Put16(b.data() + at, v);
}

// A profile laid out the way the other writer of the format writes one: strictly in
// order, application record, its name and one zero byte, then per key the key record, its
// name and one zero byte, and its value; capacities equal to lengths; an empty value with
// no block; no free list.
Bytes ConvertedFile(Rng& rng) {
  Bytes b(20, 0);
  Put32At(b, 0, 0xFFFFFFFFu);
  std::vector<std::string> apps = AppNames();
  apps.resize(6);
  std::shuffle(apps.begin(), apps.end(), rng);
  apps.resize(Pick(rng, 4));
  uint32_t appLink = 4;
  for (const std::string& app : apps) {
    const uint32_t at = static_cast<uint32_t>(b.size());
    Put32At(b, appLink, at);
    b.resize(b.size() + 20, 0);
    const uint16_t l = static_cast<uint16_t>(app.size() + 1);
    Put16At(b, at + 12, l);
    Put16At(b, at + 14, l);
    Put32At(b, at + 16, at + 20);
    b.insert(b.end(), app.begin(), app.end());
    b.push_back(0);
    b.push_back(0);  // padding
    std::vector<std::string> keys = KeyNames();
    keys.resize(7);
    std::shuffle(keys.begin(), keys.end(), rng);
    keys.resize(Pick(rng, 8) == 0 ? 0 : 1 + Pick(rng, 4));
    uint32_t keyLink = at + 4;
    for (const std::string& key : keys) {
      const uint32_t k = static_cast<uint32_t>(b.size());
      Put32At(b, keyLink, k);
      b.resize(b.size() + 24, 0);
      const uint16_t kl = static_cast<uint16_t>(key.size() + 1);
      Put16At(b, k + 8, kl);
      Put16At(b, k + 10, kl);
      Put32At(b, k + 12, k + 24);
      b.insert(b.end(), key.begin(), key.end());
      b.push_back(0);
      b.push_back(0);  // padding
      const uint16_t vl = static_cast<uint16_t>(Pick(rng, 4) == 0 ? 0 : 1 + Pick(rng, 40));
      Put16At(b, k + 16, vl);
      Put16At(b, k + 18, vl);
      Put32At(b, k + 20, vl == 0 ? 0 : static_cast<uint32_t>(b.size()));
      Bytes v = RandomBytes(rng, vl);
      b.insert(b.end(), v.begin(), v.end());
      keyLink = k;
    }
    appLink = at;
  }
  Put32At(b, 8, static_cast<uint32_t>(b.size()));
  return b;
}

struct Block {
  uint32_t at;
  uint16_t size;
};

struct AllocatorStart {
  Bytes file;
  std::vector<Block> held;
};

// Held blocks and free blocks after the header (never two free blocks side by side); a
// free block's descriptor either sits in front of it or lives in a descriptor area behind
// the blocks, with some empty descriptors; sometimes a last free block ends the file. The
// list holds the non-empty descriptors in ascending order and the empty ones anywhere.
AllocatorStart HandMadeFreeList(Rng& rng) {
  struct Free {
    uint32_t desc;  // 0 until placed in the descriptor area
    uint32_t start;
    uint32_t size;
  };
  AllocatorStart s;
  std::vector<Free> frees;
  uint32_t cursor = 20;
  bool lastFree = true;  // no free block right behind the header either
  const uint32_t regions = 2 + Pick(rng, 7);
  for (uint32_t i = 0; i < regions; ++i) {
    const uint16_t size = static_cast<uint16_t>(1 + Pick(rng, 60));
    if (lastFree || Pick(rng, 2) == 0) {
      s.held.push_back({cursor, size});
      cursor += size;
      lastFree = false;
    } else {
      Free f{0, cursor, size};
      if (Pick(rng, 2) == 0) {
        f.desc = cursor;
        f.start = cursor + 13;
      }
      cursor = f.start + size;
      frees.push_back(f);
      lastFree = true;
    }
  }
  const bool tail = Pick(rng, 3) == 0;
  const bool tailInFront = Pick(rng, 2) == 0;
  for (Free& f : frees) {
    if (f.desc == 0) {
      f.desc = cursor;
      cursor += 13;
    }
  }
  Free tailFree{0, 0, 0};
  if (tail && !tailInFront) {
    tailFree.desc = cursor;
    cursor += 13;
  }
  std::vector<uint32_t> empties;
  const uint32_t emptyCount = Pick(rng, 4);
  for (uint32_t i = 0; i < emptyCount; ++i) {
    empties.push_back(cursor);
    cursor += 13;
  }
  if (tail) {
    const uint32_t size = 1 + Pick(rng, 60);
    if (tailInFront) {
      tailFree.desc = cursor;
      cursor += 13;
    }
    tailFree.start = cursor;
    tailFree.size = size;
    cursor += size;
    frees.push_back(tailFree);
  }
  std::sort(frees.begin(), frees.end(),
            [](const Free& a, const Free& b) { return a.start < b.start; });
  // The list: descriptors in address order of their blocks, empties put in anywhere.
  std::vector<std::pair<uint32_t, bool>> list;  // descriptor offset, empty
  for (const Free& f : frees) list.push_back({f.desc, false});
  for (uint32_t e : empties) {
    list.insert(list.begin() + Pick(rng, static_cast<uint32_t>(list.size() + 1)), {e, true});
  }
  s.file = RandomBytes(rng, cursor);
  std::memset(s.file.data(), 0, 20);
  uint32_t freeBytes = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const uint32_t at = list[i].first;
    const uint32_t next = i + 1 < list.size() ? list[i + 1].first : 0;
    Put32At(s.file, at, next);
    if (list[i].second) {
      Put32At(s.file, at + 4, 0);
      Put32At(s.file, at + 8, 0);
      s.file[at + 12] = 1;
    } else {
      const Free& f =
          *std::find_if(frees.begin(), frees.end(), [at](const Free& x) { return x.desc == at; });
      Put32At(s.file, at + 4, f.start);
      Put32At(s.file, at + 8, f.size);
      s.file[at + 12] = 0;
      freeBytes += f.size;
    }
  }
  Put32At(s.file, 0, 0xFFFFFFFFu);
  Put32At(s.file, 8, cursor);
  Put32At(s.file, 12, freeBytes);
  Put32At(s.file, 16, list.empty() ? 0 : list[0].first);
  return s;
}

class DifferentialTest : public StoreTest {
 protected:
  // Opens the store on these bytes (a new profile when empty) and sets up the reference
  // with the bytes the store starts from.
  void Start(const Bytes& bytes) {
    s = std::make_unique<OpenStore>();
    const std::string path = DifferentialPath();
    std::remove(path.c_str());
    if (bytes.empty()) {
      ASSERT_TRUE(s->Open(path));
    } else {
      ASSERT_TRUE(s->OpenWith(path, bytes));
    }
    Store().optionWord = 0;
    m = std::make_unique<reference::Profile>(s->FileBytes());
  }

  // Compares the whole file, the image with it, and the last call's result and status.
  void Same(bool storeResult, bool refResult) {
    ASSERT_EQ(storeResult, refResult) << where;
    ASSERT_EQ(Store().statusWord, m->status) << where;
    const Bytes file = s->FileBytes();
    ASSERT_TRUE(file == m->file) << where << ": " << FirstDifference(file, m->file);
    ASSERT_TRUE(s->ImageMatchesFile()) << where;
  }

  // Makes the nth host write of the next call fail or come up short (kinds 0 and 1), the
  // nth sync fail (2) or the nth size change fail (3), in the store only: the reference
  // runs the call unfaulted, since a call whose unit fails must leave nothing behind.
  void ArmFault(uint32_t nth, uint32_t kind) {
    before = s->FileBytes();
    HostFaultReset();
    static const HostFaultOp kOps[] = {HostFaultOp::kWrite, HostFaultOp::kWrite,
                                       HostFaultOp::kFlush, HostFaultOp::kSetSize};
    HostFaultArm(kOps[kind], nth, kind == 1 ? HostFaultKind::kShort : HostFaultKind::kFail);
    faultKind = kind;
  }

  static std::string FaultName(uint32_t nth, uint32_t kind) {
    static const char* kNames[] = {" fault on write ", " short write ", " fault on sync ",
                                   " fault on set size "};
    return kNames[kind] + std::to_string(nth);
  }

  // After a faulted call: a fault that fired failed the call with 5384 and left the file
  // byte for byte as before (and the image with it); one that did not fire left what the
  // reference left.
  void SameAfterFault(bool storeResult, bool refResult, uint32_t) {
    const bool fired = HostFaultFired();
    HostFaultReset();
    const Bytes file = s->FileBytes();
    if (fired) {
      ASSERT_FALSE(storeResult) << where;
      ASSERT_EQ(Store().statusWord, PRF_WRITE_FAILED) << where;
      ASSERT_TRUE(file == before) << where << ": " << FirstDifference(file, before);
      CheckReport report = CheckProfileBytes(file.data(), file.size());
      ASSERT_TRUE(report.sound() || !startSound) << where;
    } else {
      ASSERT_EQ(storeResult, refResult) << where;
      ASSERT_EQ(Store().statusWord, m->status) << where;
      ASSERT_TRUE(file == m->file) << where << ": " << FirstDifference(file, m->file);
    }
    ASSERT_TRUE(s->ImageMatchesFile()) << where;
    faulted = true;  // the reference has moved on: the sequence ends here
  }

  void RecordStep(Rng& rng, bool large) {
    const std::string& app = PickName(rng, AppNames());
    const std::string& key = PickName(rng, KeyNames());
    const uint32_t what = Pick(rng, 100);
    if (what < 55) {
      uint32_t length = 0;
      const uint32_t kind = Pick(rng, 20);
      if (large && kind < 3) {
        length = 2000 + Pick(rng, 63536);
      } else if (kind < 4) {
        length = 0;
      } else if (kind < 14) {
        length = 1 + Pick(rng, 24);
      } else {
        length = 25 + Pick(rng, 300);
      }
      const Bytes value = RandomBytes(rng, length);
      where += " write " + std::to_string(app.size()) + ":" + app.substr(0, 8) + "/" +
               std::to_string(key.size()) + ":" + key.substr(0, 8) + " " + std::to_string(length);
      const bool a = WriteKeyData(s->handle, app.c_str(), key.c_str(), value.data(),
                                  static_cast<uint16_t>(length));
      Same(a, m->WriteKeyData(app, key, value));
    } else if (what < 70) {
      where += " delete key " + app.substr(0, 8) + "/" + key.substr(0, 8);
      const bool a = DeleteKey(s->handle, app.c_str(), key.c_str());
      Same(a, m->DeleteKey(app, key));
    } else if (what < 77) {
      where += " delete app " + app.substr(0, 8);
      const bool a = DeleteApp(s->handle, app.c_str());
      Same(a, m->DeleteApp(app));
    } else if (what < 79) {
      where += " unlink app " + app.substr(0, 8);
      const bool a = UnlinkApp(s->handle, app.c_str());
      Same(a, m->UnlinkApp(app));
    } else if (what < 86) {
      where += " read " + app.substr(0, 8) + "/" + key.substr(0, 8);
      uint16_t size = static_cast<uint16_t>(Pick(rng, 4) == 0 ? Pick(rng, 8) : 65535);
      uint16_t refSize = size;
      std::vector<uint8_t> got(65535, 0xAA), want(65535, 0xAA);
      const bool a = ReadKeyData(s->handle, app.c_str(), key.c_str(), got.data(), &size);
      const bool b = m->ReadKeyData(app, key, want.data(), refSize);
      Same(a, b);
      ASSERT_EQ(size, refSize) << where;
      ASSERT_TRUE(got == want) << where;
    } else if (what < 96) {
      // Lists, with buffers around the size the list needs.
      const bool keys = Pick(rng, 2) == 0;
      where += keys ? " list keys " + app.substr(0, 8) : " list apps";
      const uint16_t need = keys ? KeyNamesSize(s->handle, app.c_str()) : AppNamesSize(s->handle);
      const uint16_t refNeed = keys ? m->KeyNamesSize(app) : m->AppNamesSize();
      Same(true, true);
      ASSERT_EQ(need, refNeed) << where;
      const int delta = static_cast<int>(Pick(rng, 5)) - 2;
      uint16_t size = static_cast<uint16_t>(std::clamp(need + delta, 0, 65535));
      if (Pick(rng, 2) == 0) size = static_cast<uint16_t>(Pick(rng, need + 3u));
      uint16_t refSize = size;
      std::vector<uint8_t> got(size + 2, 0xAA), want(size + 2, 0xAA);
      const bool a = keys ? ListKeyNames(s->handle, app.c_str(), got.data(), &size)
                          : ListAppNames(s->handle, got.data(), &size);
      const bool b =
          keys ? m->ListKeyNames(app, want.data(), refSize) : m->ListAppNames(want.data(), refSize);
      Same(a, b);
      ASSERT_EQ(size, refSize) << where;
      ASSERT_TRUE(got == want) << where;
    } else {
      // A write, sync or size change that fails part-way through the call's unit.
      const uint32_t kind = Pick(rng, 4);
      const uint32_t nth = 1 + Pick(rng, kind >= 2 ? 3 : 10);
      where += FaultName(nth, kind);
      ArmFault(nth, kind);
      const uint32_t op = Pick(rng, 3);
      bool a = false;
      bool b = false;
      if (op == 0) {
        const Bytes value = RandomBytes(rng, Pick(rng, 60));
        where += " in write " + app.substr(0, 8) + "/" + key.substr(0, 8);
        a = WriteKeyData(s->handle, app.c_str(), key.c_str(), value.data(),
                         static_cast<uint16_t>(value.size()));
        b = m->WriteKeyData(app, key, value);
      } else if (op == 1) {
        where += " in delete key " + app.substr(0, 8) + "/" + key.substr(0, 8);
        a = DeleteKey(s->handle, app.c_str(), key.c_str());
        b = m->DeleteKey(app, key);
      } else {
        where += " in delete app " + app.substr(0, 8);
        a = DeleteApp(s->handle, app.c_str());
        b = m->DeleteApp(app);
      }
      SameAfterFault(a, b, nth);
    }
  }

  // A request size aimed at one of the reference's free blocks, or a plain random one.
  uint16_t AllocationSize(Rng& rng) {
    std::vector<std::pair<uint32_t, uint32_t>> blocks;  // descriptor offset, blockSize
    uint32_t at = reference::Get32(m->file.data() + 16);
    for (int guard = 0; at != 0 && guard < 10000; ++guard) {
      const uint8_t* d = m->file.data() + at;
      if (d[12] == 0) blocks.push_back({at, reference::Get32(d + 8)});
      at = reference::Get32(d);
    }
    if (!blocks.empty() && Pick(rng, 2) == 0) {
      const uint32_t size = blocks[Pick(rng, static_cast<uint32_t>(blocks.size()))].second;
      const int64_t options[] = {size, size + 13, int64_t{size} - 1, size + 1, size + 12};
      return static_cast<uint16_t>(std::clamp<int64_t>(options[Pick(rng, 5)], 1, 65535));
    }
    return static_cast<uint16_t>(Pick(rng, 5) == 0 ? 1 + Pick(rng, 400) : 1 + Pick(rng, 48));
  }

  void AllocatorStep(Rng& rng) {
    const uint32_t what = Pick(rng, 100);
    if (what < 48 || held.empty()) {
      const uint16_t size = AllocationSize(rng);
      const Bytes bytes = RandomBytes(rng, size);
      where += " alloc " + std::to_string(size);
      const uint32_t got = AllocAndWrite(s->handle, bytes.data(), size);
      const uint32_t want = m->AllocAndWrite(bytes.data(), size);
      Same(got != 0, want != 0);
      ASSERT_EQ(got, want) << where;
      if (got != 0) held.push_back({got, size});
    } else if (what < 97) {
      const size_t i = Pick(rng, static_cast<uint32_t>(held.size()));
      Block b = held[i];
      Block release = b;
      const uint32_t part = Pick(rng, 6);
      if (b.size > 1 && part == 0) {
        release.size = static_cast<uint16_t>(1 + Pick(rng, b.size - 1));  // the front
        held[i] = {b.at + release.size, static_cast<uint16_t>(b.size - release.size)};
      } else if (b.size > 1 && part == 1) {
        const uint16_t keep = static_cast<uint16_t>(1 + Pick(rng, b.size - 1));
        release = {b.at + keep, static_cast<uint16_t>(b.size - keep)};  // the back
        held[i].size = keep;
      } else {
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
      }
      where += " free " + std::to_string(release.at) + "+" + std::to_string(release.size);
      const bool a = FreeSpace(s->handle, release.at, release.size);
      Same(a, m->FreeSpace(release.at, release.size));
    } else {
      // The allocator's calls write several times; as one unit, all or nothing reaches
      // the file.
      const uint32_t kind = Pick(rng, 4);
      const uint32_t nth = 1 + Pick(rng, kind >= 2 ? 3 : 8);
      where += FaultName(nth, kind);
      ArmFault(nth, kind);
      bool a = false;
      bool b = false;
      const StoreUnitMark unit = BeginStoreUnit();
      if (Pick(rng, 2) == 0 && !held.empty()) {
        const Block blk = held[Pick(rng, static_cast<uint32_t>(held.size()))];
        where += " in free " + std::to_string(blk.at) + "+" + std::to_string(blk.size);
        a = FreeSpace(s->handle, blk.at, blk.size);
        b = m->FreeSpace(blk.at, blk.size);
      } else {
        const uint16_t size = AllocationSize(rng);
        const Bytes bytes = RandomBytes(rng, size);
        where += " in alloc " + std::to_string(size);
        const uint32_t got = AllocAndWrite(s->handle, bytes.data(), size);
        const uint32_t want = m->AllocAndWrite(bytes.data(), size);
        a = got != 0;
        b = want != 0;
        if (got != want) a = false;  // compared below: a unit that failed gives nothing
      }
      a = EndStoreUnit(unit, a) && a;
      SameAfterFault(a, b, nth);
    }
  }

  std::unique_ptr<OpenStore> s;
  std::unique_ptr<reference::Profile> m;
  std::vector<Block> held;
  std::string where;
  bool faulted = false;
  uint32_t faultKind = 0;
  Bytes before;            // the file before a faulted call
  bool startSound = true;  // the sequence started from a file the checker calls sound
};

TEST_F(DifferentialTest, RecordOperationsLeaveTheReferenceBytes) {
  for (int seq = 0; seq < kSequences; ++seq) {
    if (kOnlySeed >= 0 && seq != kOnlySeed) continue;
    Rng rng(0x5EC0000u + static_cast<uint32_t>(seq));
    const bool converted = Pick(rng, 10) < 3;
    const bool large = Pick(rng, 12) == 0;
    ASSERT_NO_FATAL_FAILURE(Start(converted ? ConvertedFile(rng) : Bytes{}));
    faulted = false;
    for (int step = 0; step < kSteps && !faulted; ++step) {
      where = "seed " + std::to_string(seq) + (converted ? " (converted)" : "") + " step " +
              std::to_string(step) + ":";
      ASSERT_NO_FATAL_FAILURE(RecordStep(rng, large));
    }
    s.reset();
  }
}

TEST_F(DifferentialTest, AllocationsAndReleasesLeaveTheReferenceBytes) {
  for (int seq = 0; seq < kSequences; ++seq) {
    if (kOnlySeed >= 0 && seq != kOnlySeed) continue;
    Rng rng(0xA110C00u + static_cast<uint32_t>(seq));
    held.clear();
    if (Pick(rng, 2) == 0) {
      AllocatorStart start = HandMadeFreeList(rng);
      held = start.held;
      ASSERT_NO_FATAL_FAILURE(Start(start.file));
    } else {
      ASSERT_NO_FATAL_FAILURE(Start(Bytes{}));
    }
    faulted = false;
    for (int step = 0; step < kSteps && !faulted; ++step) {
      where = "seed " + std::to_string(seq) + " step " + std::to_string(step) + ":";
      ASSERT_NO_FATAL_FAILURE(AllocatorStep(rng));
    }
    s.reset();
  }
}

}  // namespace

}  // namespace profkit
