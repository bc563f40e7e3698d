// A second, deliberately plain implementation of the classic profile file's allocator and
// record operations, used by the differential test to check the store byte for byte.
//
// It holds the file as a byte vector and performs the format's steps literally, one file
// read or write per step, in the documented order, with none of the store's structure:
// no record types, no link checks, no image. Fields are read and written at their byte
// offsets in the record layouts (docs/format.md). It is meant for sound files only: a
// read past the end of the bytes fails with 4866, and nothing else is checked. Where the
// store deliberately mends a step (a list with one byte left before a name does not fit),
// the reference carries the same mend, marked where it stands.
//
// File semantics follow the store's file input and output:
//   - a write reaching past the known file length first sets the file's size to its end
//     (and raises the known length), then writes; bytes written past the current size
//     extend the file, a gap reading as zero;
//   - shortening sets the size and leaves the known length;
//   - failWrite = N makes the Nth write (counted from the last ArmWriteFault) write nothing
//     (or half its bytes) and fail with 5384, after the size step, as a failing host write
//     does; failRead = N makes the Nth read fail with 4866. Each read and each write of
//     the steps is one call, so a fault lands on the same step as in the store when the
//     store reads the file alone (no image).
// Every operation clears status on entry and returns true exactly when it succeeded; the
// "not found" outcomes fail with status 0.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace profkit {

namespace reference {

constexpr uint16_t kReadFailed = 4866;
constexpr uint16_t kBadArgument = 4867;
constexpr uint16_t kNotFound = 4868;
constexpr uint16_t kListTooSmall = 4363;
constexpr uint16_t kShortWrite = 5384;

inline uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Byte offsets inside the records.
// Header: 0 signature, 4 firstApp, 8 fileEnd, 12 freeBytes, 16 firstFree.
// Application (20): 0 nextApp, 4 firstKey, 8 reserved, 12 nameCapacity, 14 nameLength,
//   16 nameOffset.
// Key (24): 0 nextKey, 4 reserved, 8 nameCapacity, 10 nameLength, 12 nameOffset,
//   16 dataCapacity, 18 dataLength, 20 dataOffset.
// Descriptor (13): 0 nextFree, 4 blockStart, 8 blockSize, 12 isEmpty.

struct Space {
  uint32_t fileEnd, freeBytes, firstFree;
};

struct Desc {
  uint32_t next, start, size;
  uint8_t empty;
};

struct App {
  uint8_t b[20];
  uint32_t next() const { return Get32(b + 0); }
  uint32_t firstKey() const { return Get32(b + 4); }
  uint16_t cap() const { return Get16(b + 12); }
  uint16_t len() const { return Get16(b + 14); }
  uint32_t name() const { return Get32(b + 16); }
};

struct Key {
  uint8_t b[24];
  uint32_t next() const { return Get32(b + 0); }
  uint16_t nameLen() const { return Get16(b + 10); }
  uint32_t name() const { return Get32(b + 12); }
  uint16_t dataCap() const { return Get16(b + 16); }
  uint16_t dataLen() const { return Get16(b + 18); }
  uint32_t data() const { return Get32(b + 20); }
};

class Profile {
 public:
  std::vector<uint8_t> file;
  uint32_t known = 0;
  uint16_t status = 0;
  uint32_t writes = 0;
  uint32_t failWrite = 0;
  bool failShort = false;  // the failing write moves half its bytes (rounded down)
  uint32_t reads = 0;
  uint32_t failRead = 0;

  // Opening: the known length is the header's fileEnd.
  explicit Profile(std::vector<uint8_t> bytes) : file(std::move(bytes)) {
    known = file.size() >= 12 ? Get32(file.data() + 8) : 0;
  }

  void ArmWriteFault(uint32_t nth, bool shortWrite) {
    writes = 0;
    failWrite = nth;
    failShort = shortWrite;
  }
  void ArmReadFault(uint32_t nth) {
    reads = 0;
    failRead = nth;
  }

  // ---- file input and output ----
  bool Read(uint32_t at, void* dst, uint32_t n) {
    if (++reads == failRead || uint64_t{at} + n > file.size()) {
      status = kReadFailed;
      return false;
    }
    if (n != 0) std::memcpy(dst, file.data() + at, n);
    return true;
  }
  bool Write(uint32_t at, const void* src, uint32_t n) {
    if (at + n > known) {
      SetSize(at + n);
      known = at + n;
    }
    // Half of nothing is all of it: a short write of 0 bytes is complete.
    const bool fails = ++writes == failWrite && !(failShort && n == 0);
    if (fails) {
      status = kShortWrite;
      if (!failShort) return false;
      n /= 2;
    }
    if (n != 0) {
      if (file.size() < at + n) file.resize(at + n, 0);
      std::memcpy(file.data() + at, src, n);
    }
    return !fails;
  }
  void SetSize(uint32_t n) { file.resize(n, 0); }

  bool ReadSpace(Space& s) {
    uint8_t b[12];
    if (!Read(8, b, 12)) return false;
    s = {Get32(b), Get32(b + 4), Get32(b + 8)};
    return true;
  }
  bool WriteSpace(const Space& s) {
    uint8_t b[12];
    Put32(b, s.fileEnd);
    Put32(b + 4, s.freeBytes);
    Put32(b + 8, s.firstFree);
    return Write(8, b, 12);
  }
  bool ReadFirstApp(uint8_t head[8]) { return Read(0, head, 8); }
  bool ReadDesc(uint32_t at, Desc& d) {
    uint8_t b[13];
    if (!Read(at, b, 13)) return false;
    d = {Get32(b), Get32(b + 4), Get32(b + 8), b[12]};
    return true;
  }
  bool WriteDesc(uint32_t at, const Desc& d) {
    uint8_t b[13];
    Put32(b, d.next);
    Put32(b + 4, d.start);
    Put32(b + 8, d.size);
    b[12] = d.empty;
    return Write(at, b, 13);
  }
  static void Empty(Desc& d) {
    d.start = 0;
    d.size = 0;
    d.empty = 1;
  }

  // ---- the allocator ----
  uint32_t AllocSpace(uint16_t size) {
    status = 0;
    Space h;
    if (!ReadSpace(h)) return 0;
    uint32_t result = 0;
    if (size > h.freeBytes || h.firstFree == 0) {
      result = h.fileEnd;
      h.fileEnd += size;
    } else {
      uint32_t prev = 0;
      uint32_t at = h.firstFree;
      Desc d;
      int how = 0;  // 1: exact fit with descriptor, 2: fits, 0: ran off the end
      for (;;) {
        if (!ReadDesc(at, d)) return 0;
        if (d.start == at + 13 && size == d.size + 13) {
          how = 1;
          break;
        }
        if (size <= d.size) {
          how = 2;
          break;
        }
        if (d.next == 0) break;
        prev = at;
        at = d.next;
      }
      if (how == 1) {
        result = at;
        if (prev != 0) {
          Desc p;
          if (!ReadDesc(prev, p)) return 0;
          p.next = d.next;
          if (!WriteDesc(prev, p)) return 0;
        } else {
          h.firstFree = d.next;
        }
        h.freeBytes -= d.size;
      } else if (how == 2) {
        result = d.start;
        d.size -= size;
        if (d.size != 0) {
          d.start += size;
        } else {
          Empty(d);
        }
        if (!WriteDesc(at, d)) return 0;
        h.freeBytes -= size;
      } else if (d.start + d.size == h.fileEnd) {
        result = d.start;
        h.freeBytes -= d.size;
        h.fileEnd = d.start + size;
        Empty(d);
        if (!WriteDesc(at, d)) return 0;
      } else {
        result = h.fileEnd;
        h.fileEnd += size;
      }
    }
    if (!WriteSpace(h)) return 0;
    return result;
  }

  uint32_t TakeDescriptorSlot(Space& h, uint32_t excluded) {
    if (h.firstFree != 0) {
      uint32_t prev = 0;
      Desc prevDesc{};
      for (uint32_t at = h.firstFree; at != 0;) {
        Desc d;
        if (!ReadDesc(at, d)) return 0;
        if (d.empty == 1 && at != excluded) {
          if (prev != 0) {
            prevDesc.next = d.next;
            if (!WriteDesc(prev, prevDesc)) return 0;
          } else {
            h.firstFree = d.next;
          }
          return at;
        }
        prev = at;
        prevDesc = d;
        at = d.next;
      }
    }
    const uint32_t slot = h.fileEnd;
    h.fileEnd += 13;
    return slot;
  }

  bool FreeSpace(uint32_t offset, uint16_t size) {
    status = 0;
    if (offset == 0 || size == 0) return true;
    Space h;
    if (!ReadSpace(h)) return false;
    const uint32_t end = offset + size;
    if (end == h.fileEnd) {
      h.fileEnd -= size;
      if (!WriteSpace(h)) return false;
      SetSize(h.fileEnd);
      uint32_t last = 0;
      Desc lastDesc{};
      for (uint32_t at = h.firstFree; at != 0;) {
        Desc d;
        if (!ReadDesc(at, d)) return false;
        if (d.empty == 0) {
          last = at;
          lastDesc = d;
        }
        at = d.next;
      }
      if (last != 0 && lastDesc.start + lastDesc.size == h.fileEnd) {
        h.fileEnd -= lastDesc.size;
        h.freeBytes -= lastDesc.size;
        Empty(lastDesc);
        if (!WriteDesc(last, lastDesc)) return false;
        if (!WriteSpace(h)) return false;
        SetSize(h.fileEnd);
      }
      return true;
    }
    if (h.firstFree == 0) {
      const uint32_t slot = h.fileEnd;
      h.fileEnd += 13;
      h.firstFree = slot;
      h.freeBytes += size;
      if (!WriteSpace(h)) return false;
      return WriteDesc(slot, Desc{0, offset, size, 0});
    }
    uint32_t prev = 0;
    uint32_t at = h.firstFree;
    Desc d;
    for (;;) {
      if (!ReadDesc(at, d)) return false;
      const bool stops =
          d.start + d.size == offset || (end == at && d.start == at + 13) || d.start >= offset;
      if (d.empty == 0 && stops) break;
      if (d.next == 0) break;
      prev = at;
      at = d.next;
    }
    if (d.start + d.size == offset || end == d.start) {
      if (end == d.start) d.start = offset;
      d.size += size;
      for (uint32_t n = d.next; n != 0;) {
        Desc nd;
        if (!ReadDesc(n, nd)) return false;
        if (nd.empty == 0) {
          if (nd.start == d.start + d.size) {
            d.size += nd.size;
            Empty(nd);
            if (!WriteDesc(n, nd)) return false;
          }
          break;
        }
        n = nd.next;
      }
      if (!WriteDesc(at, d)) return false;
      h.freeBytes += size;
      return WriteSpace(h);
    }
    if (end == at && d.start == at + 13) {
      if (prev != 0) {
        Desc p;
        if (!ReadDesc(prev, p)) return false;
        p.next = offset;
        if (!WriteDesc(prev, p)) return false;
      } else {
        h.firstFree = offset;
      }
      d.start = offset + 13;
      d.size += size;
      if (!WriteDesc(offset, d)) return false;
      h.freeBytes += size;
      return WriteSpace(h);
    }
    if (d.start >= offset) {
      const uint32_t slot = TakeDescriptorSlot(h, prev != 0 ? prev : at);
      if (slot == 0) return false;
      if (prev != 0) {
        Desc p;
        if (!ReadDesc(prev, p)) return false;
        p.next = slot;
        if (!WriteDesc(prev, p)) return false;
      } else {
        h.firstFree = slot;
      }
      h.freeBytes += size;
      if (!WriteSpace(h)) return false;
      return WriteDesc(slot, Desc{at, offset, size, 0});
    }
    const uint32_t slot = TakeDescriptorSlot(h, at);
    if (slot == 0) return false;
    Desc last;
    if (!ReadDesc(at, last)) return false;
    last.next = slot;
    if (!WriteDesc(at, last)) return false;
    h.freeBytes += size;
    if (!WriteSpace(h)) return false;
    return WriteDesc(slot, Desc{0, offset, size, 0});
  }

  uint32_t AllocAndWrite(const void* bytes, uint16_t size) {
    const uint32_t at = AllocSpace(size);
    if (at == 0) return 0;
    return Write(at, bytes, size) ? at : 0;
  }

  // ---- records ----
  uint8_t compare[1025];

  bool NameMatches(const std::string& name, uint16_t storedLength, uint32_t storedOffset) {
    status = 0;
    const uint32_t l = static_cast<uint32_t>(name.size()) + 1;
    const uint32_t stored = std::min<uint32_t>(storedLength, 1025);
    if (l != stored) return false;
    if (!Read(storedOffset, compare, stored)) return false;
    for (uint32_t i = 0; i < stored; ++i) {
      const uint8_t mine = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
      if (compare[i] != mine) return false;
      if (compare[i] == 0) return true;
    }
    return false;
  }

  bool FindApp(const std::string& name, App& app, uint32_t& appAt) {
    status = 0;
    uint8_t head[8];
    if (!ReadFirstApp(head)) return false;
    for (uint32_t at = Get32(head + 4); at != 0;) {
      App r;
      if (!Read(at, r.b, 20)) return false;
      if (NameMatches(name, r.len(), r.name())) {
        if (!Read(at, app.b, 20)) return false;
        appAt = at;
        return true;
      }
      if (status != 0) return false;
      at = r.next();
    }
    return false;
  }

  bool FindKey(const std::string& appName, const std::string& keyName, Key& key, uint32_t& keyAt) {
    App app;
    uint32_t appAt = 0;
    if (!FindApp(appName, app, appAt)) return false;
    for (uint32_t at = app.firstKey(); at != 0;) {
      Key r;
      if (!Read(at, r.b, 24)) return false;
      if (NameMatches(keyName, r.nameLen(), r.name())) {
        if (!Read(at, key.b, 24)) return false;
        keyAt = at;
        return true;
      }
      if (status != 0) return false;
      at = r.next();
    }
    return false;
  }

  bool FindOrAddApp(const std::string& name, App& out, uint32_t& outAt) {
    status = 0;
    const uint16_t l = static_cast<uint16_t>(name.size() + 1);
    uint8_t head[8];
    if (!ReadFirstApp(head)) return false;
    App r;
    uint32_t at = 0;
    if (Get32(head + 4) == 0) {
      at = AllocSpace(20);
      if (at == 0) return false;
      Put32(head + 4, at);
      if (!Write(0, head, 8)) return false;
      std::memset(r.b, 0, 20);
    } else {
      for (uint32_t walk = Get32(head + 4);;) {
        if (!Read(walk, r.b, 20)) return false;
        if (NameMatches(name, r.len(), r.name())) {
          at = walk;
          break;
        }
        if (status != 0) return false;
        if (r.next() == 0) {
          at = AllocSpace(20);
          if (at == 0) return false;
          Put32(r.b + 0, at);
          if (!Write(walk, r.b, 20)) return false;
          std::memset(r.b, 0, 20);
          break;
        }
        walk = r.next();
      }
    }
    Put32(r.b + 8, 0);
    Put16(r.b + 14, l);
    if (l <= r.cap()) {
      if (!Write(r.name(), name.c_str(), l)) return false;
    } else {
      if (!FreeSpace(r.name(), r.len())) return false;
      const uint32_t nameAt = AllocAndWrite(name.c_str(), l);
      if (nameAt == 0) return false;
      Put32(r.b + 16, nameAt);
      Put16(r.b + 12, l);
    }
    if (!Write(at, r.b, 20)) return false;
    out = r;
    outAt = at;
    return true;
  }

  bool WriteKeyData(const std::string& appName, const std::string& keyName,
                    const std::vector<uint8_t>& value) {
    status = 0;
    const uint16_t length = static_cast<uint16_t>(value.size());
    const uint16_t l = static_cast<uint16_t>(keyName.size() + 1);
    App app;
    uint32_t appAt = 0;
    if (!FindApp(appName, app, appAt)) {
      if (status != 0) return false;
      if (!FindOrAddApp(appName, app, appAt)) return false;
    }
    Key key;
    uint32_t keyAt = 0;
    bool created = true;
    if (app.firstKey() == 0) {
      keyAt = AllocSpace(24);
      if (keyAt == 0) return false;
      Put32(app.b + 4, keyAt);
      if (!Write(appAt, app.b, 20)) return false;
    } else {
      for (uint32_t at = app.firstKey();;) {
        if (!Read(at, key.b, 24)) return false;
        if (NameMatches(keyName, key.nameLen(), key.name())) {
          keyAt = at;
          created = false;
          break;
        }
        if (status != 0) return false;
        if (key.next() == 0) {
          keyAt = AllocSpace(24);
          if (keyAt == 0) return false;
          Put32(key.b + 0, keyAt);
          if (!Write(at, key.b, 24)) return false;
          break;
        }
        at = key.next();
      }
    }
    if (created) {
      std::memset(key.b, 0, 24);
      Put16(key.b + 8, l);
      Put16(key.b + 10, l);
      const uint32_t nameAt = AllocAndWrite(keyName.c_str(), l);
      if (nameAt == 0) return false;
      Put32(key.b + 12, nameAt);
    }
    if (length > key.dataCap()) {
      if (!FreeSpace(key.data(), key.dataCap())) return false;
      const uint32_t dataAt = AllocSpace(length);
      if (dataAt == 0) return false;
      Put32(key.b + 20, dataAt);
      Put16(key.b + 16, length);
    }
    if (!Write(key.data(), value.data(), length)) return false;
    Put16(key.b + 18, length);
    return Write(keyAt, key.b, 24);
  }

  bool UnlinkApp(const std::string& name) {
    status = 0;
    uint8_t head[8];
    if (!ReadFirstApp(head)) return false;
    uint32_t prev = 0;
    App app;
    uint32_t at = Get32(head + 4);
    for (;;) {
      if (at == 0) return true;
      if (!Read(at, app.b, 20)) return false;
      if (NameMatches(name, app.len(), app.name())) break;
      if (status != 0) return false;
      prev = at;
      at = app.next();
    }
    if (!FreeSpace(app.name(), app.len())) return false;
    if (!FreeSpace(at, 20)) return false;
    if (prev == 0) {
      Put32(head + 4, app.next());
      return Write(0, head, 8);
    }
    App p;
    if (!Read(prev, p.b, 20)) return false;
    Put32(p.b + 0, app.next());
    return Write(prev, p.b, 20);
  }

  bool DeleteKey(const std::string& appName, const std::string& keyName) {
    status = 0;
    App app;
    uint32_t appAt = 0;
    if (!FindApp(appName, app, appAt) || app.firstKey() == 0) return false;
    uint32_t prev = 0;
    uint32_t at = app.firstKey();
    Key key;
    for (;;) {
      if (!Read(at, key.b, 24)) return false;
      if (NameMatches(keyName, key.nameLen(), key.name())) break;
      if (status != 0) return false;
      if (key.next() == 0) {
        status = kNotFound;
        return false;
      }
      prev = at;
      at = key.next();
    }
    if (!FreeSpace(key.name(), key.nameLen())) return false;
    if (!FreeSpace(key.data(), key.dataCap())) return false;
    if (!FreeSpace(at, 24)) return false;
    if (prev != 0) {
      Key p;
      if (!Read(prev, p.b, 24)) return false;
      Put32(p.b + 0, key.next());
      return Write(prev, p.b, 24);
    }
    Put32(app.b + 4, key.next());
    if (key.next() == 0) return UnlinkApp(appName);
    return Write(appAt, app.b, 20);
  }

  bool DeleteApp(const std::string& appName) {
    status = 0;
    App app;
    uint32_t appAt = 0;
    if (!FindApp(appName, app, appAt)) return false;
    for (uint32_t at = app.firstKey(); at != 0;) {
      Key key;
      if (!Read(at, key.b, 24)) return false;
      if (!FreeSpace(key.name(), key.nameLen())) return false;
      if (!FreeSpace(key.data(), key.dataCap())) return false;
      if (!FreeSpace(at, 24)) return false;
      at = key.next();
    }
    Put32(app.b + 4, 0);
    if (!Write(appAt, app.b, 20)) return false;
    return UnlinkApp(appName);
  }

  bool ReadKeyData(const std::string& appName, const std::string& keyName, uint8_t* buffer,
                   uint16_t& size) {
    status = 0;
    Key key;
    uint32_t keyAt = 0;
    if (!FindKey(appName, keyName, key, keyAt)) return false;
    if (size > key.dataLen()) size = key.dataLen();
    return Read(key.data(), buffer, size);
  }

  // Lists the names along a chain of application (keys false) or key records.
  bool ListChain(uint32_t first, bool keys, uint8_t* buffer, uint16_t& size) {
    const uint16_t s = size;
    uint16_t r = s;
    for (uint32_t at = first; at != 0 && r != 0;) {
      uint8_t b[24];
      if (!Read(at, b, keys ? 24 : 20)) return false;
      const uint16_t len = Get16(b + (keys ? 10 : 14));
      const uint32_t nameAt = Get32(b + (keys ? 12 : 16));
      const uint16_t n = std::min(len, r);
      // Mended: one byte left before a name that is listed means the list does not fit
      // (taken literally, the name would be skipped and the shortened list reported whole).
      if (nameAt != 0 && len >= 2 && n < 2) {
        r = 0;
        break;
      }
      if (nameAt != 0 && n >= 2) {
        if (!Read(nameAt, buffer + (s - r), n)) return false;
        r = static_cast<uint16_t>(r - n);
      }
      at = Get32(b);
    }
    if (r == 0) {
      size = 0;
      status = kListTooSmall;
      return false;
    }
    buffer[s - r] = 0;
    size = static_cast<uint16_t>(s - r);
    return true;
  }

  bool EmptyList(uint8_t* buffer, uint16_t& size) {
    if (size == 0 || size == 1) {
      status = kBadArgument;
      return false;
    }
    buffer[0] = 0;
    buffer[1] = 0;
    size = 1;
    return true;
  }

  bool ListAppNames(uint8_t* buffer, uint16_t& size) {
    status = 0;
    uint8_t head[8];
    if (!ReadFirstApp(head)) return false;
    if (Get32(head + 4) == 0) return EmptyList(buffer, size);
    return ListChain(Get32(head + 4), false, buffer, size);
  }

  bool ListKeyNames(const std::string& appName, uint8_t* buffer, uint16_t& size) {
    status = 0;
    App app;
    uint32_t appAt = 0;
    if (!FindApp(appName, app, appAt)) {
      if (status != 0) return false;
      if (!EmptyList(buffer, size)) return false;
      status = kNotFound;
      return false;
    }
    if (app.firstKey() == 0) return EmptyList(buffer, size);
    return ListChain(app.firstKey(), true, buffer, size);
  }

  // A sum above 65535 is no size: 0, and the list-too-small code.
  uint16_t NamesSize(uint32_t first, bool keys) {
    uint32_t sum = 0;
    for (uint32_t at = first; at != 0;) {
      uint8_t b[24];
      if (!Read(at, b, keys ? 24 : 20)) return 0;
      sum += Get16(b + (keys ? 10 : 14));
      at = Get32(b);
    }
    if (sum + 1 > 65535) {
      status = kListTooSmall;
      return 0;
    }
    return static_cast<uint16_t>(sum + 1);
  }

  uint16_t AppNamesSize() {
    status = 0;
    uint8_t head[8];
    if (!ReadFirstApp(head) || Get32(head + 4) == 0) return 0;
    return NamesSize(Get32(head + 4), false);
  }

  uint16_t KeyNamesSize(const std::string& appName) {
    status = 0;
    App app;
    uint32_t appAt = 0;
    if (!FindApp(appName, app, appAt) || app.firstKey() == 0) return 0;
    return NamesSize(app.firstKey(), true);
  }
};

}  // namespace reference

}  // namespace profkit
