/*
 * Reads and writes the two profile file formats and the binary values stored in them, working on
 * byte strings in memory, so a test can compare what a program wrote with what it should have
 * written. ReadClassic and ReadNewer walk a file, return an empty string on success or a one-line
 * problem with its offset, and fill a Contents map. The record builders and the list-editing
 * functions produce the values a test puts into its expected Contents, and Difference then
 * compares the two maps byte for byte. OrderChange covers what a map loses, the order of the
 * chains. Offsets and lengths are little-endian, and callers check bounds before using the
 * low-level getters.
 */
#include "workflow_model.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace profkit {

namespace {

// The cast to uint8_t comes first because a plain char may be signed: a byte 0xFF would otherwise
// widen to 0xFFFFFFFF and swamp the other three. Nothing is bounds-checked here, so at + 3 must
// lie inside b.
uint32_t Get32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t Get16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
void Put16(std::string* b, uint16_t v) {
  b->push_back(static_cast<char>(v & 0xFF));
  b->push_back(static_cast<char>(v >> 8));
}
void Put32(std::string* b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v & 0xFFFF));
  Put16(b, static_cast<uint16_t>(v >> 16));
}

std::string At(const char* what, uint64_t offset) {
  return std::string(what) + " at offset " + std::to_string(offset);
}

// A stored name of length bytes (its NUL counted) at offset, inside the file; the name
// without its NUL, or nullopt.
std::optional<std::string> StoredName(const std::string& file, uint32_t offset, uint16_t length) {
  // The sum is made in 64 bits because offset comes from the file: 0xFFFFFFF0 plus 32 would wrap
  // to 16 in 32 bits and pass. Offsets below 20 would point into the header.
  if (length == 0 || offset < 20 || uint64_t{offset} + length > file.size()) return std::nullopt;
  if (file[offset + length - 1] != '\0') return std::nullopt;
  return file.substr(offset, length - 1u);
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (unsigned char c : bytes) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

// Height and width precede y and x here, the reverse of the order Pib190Record uses. Negative
// coordinates are stored in two's complement, so -1 becomes FF FF. The block takes 18 bytes, which
// the 58 in DiskPrgRecord counts on.
void PutWindow(std::string* b, const Window& w) {
  Put16(b, w.flags);
  Put16(b, static_cast<uint16_t>(w.height));
  Put16(b, static_cast<uint16_t>(w.width));
  Put16(b, static_cast<uint16_t>(w.y));
  Put16(b, static_cast<uint16_t>(w.x));
  b->append(8, '\0');
}

// A fixed text field of size bytes, NUL-padded.
void PutField(std::string* b, const std::string& text, size_t size) {
  // Cutting to size - 1 keeps a NUL at the end even for an overlong text: a field of 61 holds at
  // most 60 bytes of it.
  std::string field = text.substr(0, size - 1);
  field.resize(size, '\0');
  b->append(field);
}

}  // namespace

// The header gives the first application record at 4 and the file length at 8. Application records
// are 20 bytes (next at 0, first key at 4, name length at 14, name offset at 16); key records are
// 24 (next at 0, name length at 10, name offset at 12, block size at 16, value length at 18, value
// offset at 20). An offset of 0 ends a chain. The leading magic is not tested here, so callers ask
// IsClassicFile first. After a problem, contents and order hold what was read up to it.
std::string ReadClassic(const std::string& file, Contents* contents, ChainOrder* order) {
  contents->clear();
  ChainOrder local;
  if (order == nullptr) order = &local;
  *order = ChainOrder();
  if (file.size() < 20) return "shorter than the 20-byte header";
  if (Get32(file, 8) != file.size()) {
    return "fileEnd " + std::to_string(Get32(file, 8)) + " is not the length " +
           std::to_string(file.size());
  }
  std::set<uint32_t> seen;  // records already walked, so a loop cannot run forever
  for (uint32_t app = Get32(file, 4); app != 0; app = Get32(file, app)) {
    if (app < 20 || uint64_t{app} + 20 > file.size()) return At("application record", app);
    // Applications and keys share this set, so a key record reached from two applications is
    // reported too, not just a true loop.
    if (!seen.insert(app).second) return At("application chain loops", app);
    auto name = StoredName(file, Get32(file, app + 16), Get16(file, app + 14));
    if (!name) return At("bad application name of record", app);
    // Duplicates must be refused here, since the map would merge them and Difference could not see
    // them.
    if (contents->count(*name) != 0) return At("duplicate application", app);
    // Indexing creates the entry even if the key chain is empty, so an application without keys
    // still counts in a comparison.
    auto& keys = (*contents)[*name];
    order->apps.push_back(*name);
    auto& keyOrder = order->keys[*name];
    for (uint32_t key = Get32(file, app + 4); key != 0; key = Get32(file, key)) {
      if (key < 20 || uint64_t{key} + 24 > file.size()) return At("key record", key);
      if (!seen.insert(key).second) return At("key chain loops", key);
      auto keyName = StoredName(file, Get32(file, key + 12), Get16(file, key + 10));
      if (!keyName) return At("bad key name of record", key);
      const uint16_t length = Get16(file, key + 18);
      const uint32_t data = Get32(file, key + 20);
      if (length > Get16(file, key + 16)) return At("value longer than its block", key);
      // An empty value has no bytes to locate, so its offset is not looked at.
      if (length != 0 && (data < 20 || uint64_t{data} + length > file.size())) {
        return At("value outside the file, key record", key);
      }
      if (keys.count(*keyName) != 0) return At("duplicate key", key);
      keys[*keyName] = length == 0 ? std::string() : file.substr(data, length);
      keyOrder.push_back(*keyName);
    }
  }
  return "";
}

namespace {

// The names of a that b holds too, in a's order.
std::vector<std::string> Common(const std::vector<std::string>& a,
                                const std::vector<std::string>& b) {
  std::vector<std::string> out;
  for (const std::string& name : a) {
    if (std::find(b.begin(), b.end(), name) != b.end()) out.push_back(name);
  }
  return out;
}

}  // namespace

// Only names present on both sides are compared, so additions and deletions do not count as a
// change. From A B C to A X C B, the common names read A B C before and A C B after, which is
// reported; A X B C would pass.
std::string OrderChange(const ChainOrder& before, const ChainOrder& after) {
  if (Common(before.apps, after.apps) != Common(after.apps, before.apps)) {
    return "the applications changed their order";
  }
  for (const auto& [app, keys] : before.keys) {
    auto found = after.keys.find(app);
    // An application that is gone has no key order left to compare.
    if (found == after.keys.end()) continue;
    if (Common(keys, found->second) != Common(found->second, keys)) {
      return "the keys of [" + app + "] changed their order";
    }
  }
  return "";
}

// An APPN record is 21 + n bytes: tag, 12 bytes skipped, name length n at 16, name at 20 and its
// NUL. The KEYV records after it belong to that application until the next APPN. A repeated name
// continues the same application, and a repeated key takes the later value.
std::string ReadNewer(const std::string& file, Contents* contents) {
  contents->clear();
  if (!IsNewerFile(file)) return "no magic 0xAABBCCDD";
  std::map<std::string, std::string>* keys = nullptr;
  size_t p = 4;
  while (p < file.size()) {
    if (p + 4 > file.size()) return At("truncated tag", p);
    const std::string tag = file.substr(p, 4);
    if (tag == "APPN") {
      if (p + 21 > file.size()) return At("truncated APPN", p);
      const uint32_t n = Get32(file, p + 16);
      if (p + 21 + uint64_t{n} > file.size() || file[p + 20 + n] != '\0') {
        return At("bad APPN name", p);
      }
      keys = &(*contents)[file.substr(p + 20, n)];
      p += 21 + n;
    } else if (tag == "KEYV") {
      if (keys == nullptr) return At("KEYV before any APPN", p);
      if (p + 29 > file.size()) return At("truncated KEYV", p);
      const uint32_t v = Get32(file, p + 12);
      // A nonzero word at 16 means no value bytes follow the name. The key is then recorded as
      // empty and the length v does not move the position.
      const bool hasData = Get32(file, p + 16) == 0;
      const uint32_t k = Get32(file, p + 24);
      if (p + 29 + uint64_t{k} > file.size() || file[p + 28 + k] != '\0') {
        return At("bad KEYV name", p);
      }
      const size_t value = p + 29 + k;
      if (hasData && value + uint64_t{v} > file.size()) return At("KEYV value past the end", p);
      (*keys)[file.substr(p + 28, k)] = hasData ? file.substr(value, v) : std::string();
      p = value + (hasData ? v : 0);
    } else {
      return At("unknown tag", p);
    }
  }
  return "";
}

// The inverse of ReadNewer: reading the result back gives the same contents. Empty contents give
// the magic alone, which ReadNewer accepts.
std::string EncodeNewer(const Contents& contents) {
  std::string out = "\xDD\xCC\xBB\xAA";
  for (const auto& [app, keys] : contents) {
    out += "APPN";
    out.append(12, '\0');
    Put32(&out, static_cast<uint32_t>(app.size()));
    out += Text(app);
    for (const auto& [key, value] : keys) {
      out += "KEYV";
      out.append(8, '\0');
      Put32(&out, static_cast<uint32_t>(value.size()));
      Put32(&out, 0);  // the value follows the name
      Put32(&out, 0);
      Put32(&out, static_cast<uint32_t>(key.size()));
      out += Text(key);
      out += value;
    }
  }
  return out;
}

bool IsClassicFile(const std::string& file) {
  return file.size() >= 20 && file.compare(0, 4, "\xFF\xFF\xFF\xFF") == 0;
}
bool IsNewerFile(const std::string& file) {
  return file.size() >= 4 && file.compare(0, 4, "\xDD\xCC\xBB\xAA") == 0;
}

// An entry is 2 + 2 + 1 + 1 + 61 = 67 bytes, the stride the three functions below multiply by.
// They expect index to name an entry already in the list.
std::string ListEntry(uint16_t entryNumber, uint16_t groupNumber, uint8_t category,
                      uint8_t visibility, const std::string& title) {
  std::string e;
  Put16(&e, entryNumber);
  Put16(&e, groupNumber);
  e.push_back(static_cast<char>(category));
  e.push_back(static_cast<char>(visibility));
  PutField(&e, title, 61);  // bytes 6 to 66; the last is always 0
  return e;
}

// Only the new title and its NUL are overwritten; bytes of a longer old title stay behind them.
// Retitling "Editor" to "Ed" leaves E d NUL t o r, and an expected value has to match that byte
// for byte.
void RetitleEntry(std::string* list, size_t index, const std::string& title) {
  const std::string stored = Text(title.substr(0, 60));
  list->replace(index * 67 + 6, stored.size(), stored);
}

void SetEntryVisibility(std::string* list, size_t index, uint8_t visibility) {
  (*list)[index * 67 + 5] = static_cast<char>(visibility);
}

// Later entries move down one index, but the entry numbers stored in their first two bytes stay as
// they were.
void RemoveEntry(std::string* list, size_t index) {
  list->erase(index * 67, 67);
}

// A nonzero position or size sets its own bit and also 0x8000. XYF_MAXIMIZED with four zeros gives
// 0x0808; with x = 10 it gives 0x880A.
uint16_t RcWindowFlags(const std::string& state, int16_t x, int16_t y, int16_t width,
                       int16_t height) {
  uint16_t flags = 0;
  if (state == "XYF_NOAUTOCLOSE") flags |= 0x8000;
  flags |= state == "XYF_INVISIBLE" ? 0x0010 : 0x0008;
  if (state == "XYF_MAXIMIZED") {
    flags |= 0x0800;
  } else if (state == "XYF_MINIMIZED") {
    flags |= 0x0400;
  } else {
    flags |= 0x1000;
  }
  if (x != 0 || y != 0) flags |= 0x0002;
  if (width != 0 || height != 0) flags |= 0x0001;
  if (x != 0 || y != 0 || width != 0 || height != 0) flags |= 0x8000;
  return flags & 0x9C1F;
}

std::string DiskPrgRecord(const Program& p) {
  std::string r = "\xFF\xFF";
  Put16(&r, 1);
  Put16(&r, 0);
  r.append("DISKPRG", 7);
  r.push_back('\0');
  r.push_back(static_cast<char>(p.category));
  r.push_back(static_cast<char>(p.visibility));
  PutWindow(&r, p.window);
  // Header slots in the order title, textD, textA, textB, textC, textList; data in the
  // order title, textA, textD, textB, textC.
  std::string data;
  // An absent text leaves its slot at offset 0, length 0, as the last slot always is.
  uint16_t slots[6][2] = {};
  auto place = [&](int slot, const std::optional<std::string>& text) {
    if (!text) return;
    // The data starts after 16 bytes of prefix, 18 of window and 24 of slots, hence 58. A title
    // "AB" gets offset 58 and length 3 with its NUL, so textA starts at 61.
    slots[slot][0] = static_cast<uint16_t>(58 + data.size());
    slots[slot][1] = static_cast<uint16_t>(text->size() + 1);
    data += Text(*text);
  };
  place(0, p.title);
  place(2, p.textA);
  place(1, p.textD);
  place(3, p.textB);
  place(4, p.textC);
  for (const auto& slot : slots) {
    Put16(&r, slot[0]);
    Put16(&r, slot[1]);
  }
  return r + data;
}

// The fixed part is 478 bytes, with absent texts as zeroed fields. Only textB varies in length: it
// comes last, and its stored size counts the NUL, or is 0 when it is absent.
std::string Pib190Record(const Program& p) {
  std::string r;
  r.push_back(static_cast<char>(p.category));
  r.push_back(static_cast<char>(p.visibility));
  PutField(&r, p.title, 61);
  PutField(&r, p.textD.value_or(""), 129);
  PutField(&r, p.textA.value_or(""), 129);
  PutField(&r, p.textC.value_or(""), 129);
  Put16(&r, static_cast<uint16_t>(p.window.x));
  Put16(&r, static_cast<uint16_t>(p.window.y));
  Put16(&r, static_cast<uint16_t>(p.window.width));
  Put16(&r, static_cast<uint16_t>(p.window.height));
  Put16(&r, p.window.flags);
  r.append(6, '\0');
  Put16(&r, 0);  // no string list
  r.append(4, '\0');
  const std::string textB = p.textB ? Text(*p.textB) : std::string();
  Put16(&r, static_cast<uint16_t>(textB.size()));
  r.append(4, '\0');
  return r + textB;
}

namespace {
char FoldDriveLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
}  // namespace

// Changes the letter before each ":\" in the raw value bytes, wherever it stands, matching
// previous in either case and writing next as given. From C to D, "c:\A;C:\B" becomes "D:\A;D:\B",
// while "C:" without a backslash stays.
void RewriteDrives(Contents* contents, char previous, char next) {
  for (auto& [app, keys] : *contents) {
    for (auto& [key, value] : keys) {
      // Starting at 1 and testing i + 1 keeps both neighbours in range and skips values shorter
      // than three bytes, empty ones included.
      for (size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] != ':' || value[i + 1] != '\\') continue;
        if (FoldDriveLetter(value[i - 1]) == FoldDriveLetter(previous)) value[i - 1] = next;
      }
    }
  }
}

// Returns an empty string when both sides are equal. Values are shown in hex because many are
// binary records.
std::string Difference(const Contents& expected, const Contents& actual) {
  std::string out;
  for (const auto& [app, keys] : expected) {
    auto found = actual.find(app);
    if (found == actual.end()) {
      out += "missing application [" + app + "]\n";
      continue;
    }
    for (const auto& [key, value] : keys) {
      auto k = found->second.find(key);
      if (k == found->second.end()) {
        out += "missing [" + app + "] " + key + "\n";
      } else if (k->second != value) {
        out += "[" + app + "] " + key + ": expected " + Hex(value) + "\n     got " +
               Hex(k->second) + "\n";
      }
    }
    for (const auto& [key, value] : found->second) {
      if (keys.count(key) == 0) out += "extra [" + app + "] " + key + " = " + Hex(value) + "\n";
    }
  }
  for (const auto& [app, keys] : actual) {
    if (expected.count(app) == 0) {
      out += "extra application [" + app + "] with " + std::to_string(keys.size()) + " keys\n";
    }
  }
  return out;
}

// The number is padded to at least three digits: group 7 gives VX_ProgramList007.
std::string GroupApp(int group) {
  char name[32];
  std::snprintf(name, sizeof name, "VX_ProgramList%03d", group);
  return name;
}

std::string PibKey(int entry) {
  char name[32];
  std::snprintf(name, sizeof name, "PibEntry%03d", entry);
  return name;
}

}  // namespace profkit
