/*
 * Builds newer-format profiles byte by byte for tests and takes classic output apart again under
 * strict layout rules. The builder methods append to one shared buffer in call order and return
 * the same object so calls chain; they check neither order nor sizes, which lets tests make
 * damaged inputs as easily as sound ones. The reader walks a single position from the header to
 * the last byte and demands that each offset and link equal it.
 */
#include "newer_input.h"

#include <cctype>
#include <cstdio>

namespace profkit {

namespace {

void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Does no bounds check: callers first make sure the whole record fits. The top byte is cast before
// its shift so that 0x80 and above stay out of an int's sign bit.
uint32_t Get32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Get16(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// The stored length leaves out the NUL slot. A one-byte name makes a 22-byte record, so after the
// 4-byte magic the next record starts at offset 26.
NewerInput& NewerInput::App(const Bytes& name, uint8_t nulSlot) {
  Raw(Text("APPN"));
  bytes.insert(bytes.end(), 12, 0x5A);  // fields the converter does not read
  Put32(bytes, static_cast<uint32_t>(name.size()));
  Raw(name);
  bytes.push_back(nulSlot);
  return *this;
}

NewerInput& NewerInput::Key(const Bytes& name, const Bytes& value) {
  Raw(Text("KEYV"));
  bytes.insert(bytes.end(), 8, 0x5A);
  Put32(bytes, static_cast<uint32_t>(value.size()));
  Put32(bytes, 0);
  Put32(bytes, 0x5A5A5A5A);
  Put32(bytes, static_cast<uint32_t>(name.size()));
  Raw(name);
  bytes.push_back(0);
  Raw(value);
  return *this;
}

// No value bytes follow whatever length says; the next record starts right after the name's 0
// byte.
NewerInput& NewerInput::KeyNoData(const std::string& name, uint32_t length, uint32_t noData) {
  Raw(Text("KEYV"));
  bytes.insert(bytes.end(), 8, 0x5A);
  Put32(bytes, length);
  Put32(bytes, noData);
  Put32(bytes, 0x5A5A5A5A);
  Put32(bytes, static_cast<uint32_t>(name.size()));
  Raw(Text(name));
  bytes.push_back(0);
  return *this;
}

NewerInput& NewerInput::Word(uint32_t value) {
  Put32(bytes, value);
  return *this;
}

NewerInput& NewerInput::Raw(const Bytes& raw) {
  bytes.insert(bytes.end(), raw.begin(), raw.end());
  return *this;
}

// On failure, apps keeps the applications completed before the broken one.
std::string ReadConverted(const Bytes& f, std::vector<ClassicApp>* apps) {
  apps->clear();
  auto at = [](const char* what, size_t off) {
    return std::string(what) + " at " + std::to_string(off);
  };
  if (f.size() < 20) return "shorter than the header";
  if (Get32(f, 0) != 0xFFFFFFFFu) return "signature";
  if (Get32(f, 8) != f.size()) return "fileEnd is not the length";
  if (Get32(f, 12) != 0 || Get32(f, 16) != 0) return "free list";
  uint32_t firstApp = Get32(f, 4);
  if (f.size() == 20) return firstApp == 0 ? "" : "firstApp of an empty profile";
  if (firstApp != 20) return "firstApp does not follow the header";

  // Every block follows the one before it; c walks the expected position.
  size_t c = 20;
  // On success moves c past the name's 0 byte: a record at 20 of size 20 with a 3-byte name puts
  // the name at 40 and c at 44. Testing off for equality first keeps the later sums and reads in
  // range.
  auto name = [&](size_t record, size_t recordSize, uint16_t cap, uint16_t len, uint32_t off,
                  Bytes* out) -> std::string {
    if (cap != len) return at("capacity differs from length", record);
    if (len == 0) return at("empty name", record);
    if (off != record + recordSize) return at("name does not follow its record", record);
    if (off + len + 1 > f.size()) return at("name past the end", record);
    if (f[off + len] != 0) return at("byte after the name is not 0", record);
    out->assign(f.begin() + off, f.begin() + off + len);
    c = off + len + 1;
    return "";
  };
  while (true) {
    size_t a = c;
    if (a + 20 > f.size()) return at("application record past the end", a);
    if (Get32(f, a + 8) != 0) return at("reserved", a);
    ClassicApp app;
    // Must run before firstKey is compared, since it moves c to where the first key has to stand.
    std::string bad = name(a, 20, Get16(f, a + 12), Get16(f, a + 14), Get32(f, a + 16), &app.name);
    if (!bad.empty()) return bad;
    uint32_t firstKey = Get32(f, a + 4);
    if (firstKey != 0) {
      if (firstKey != c) return at("firstKey is not the next block", a);
      while (true) {
        size_t k = c;
        if (k + 24 > f.size()) return at("key record past the end", k);
        if (Get32(f, k + 4) != 0) return at("reserved", k);
        ClassicKey key;
        bad = name(k, 24, Get16(f, k + 8), Get16(f, k + 10), Get32(f, k + 12), &key.name);
        if (!bad.empty()) return bad;
        uint16_t dcap = Get16(f, k + 16), dlen = Get16(f, k + 18);
        uint32_t doff = Get32(f, k + 20);
        if (dcap != dlen) return at("data capacity differs from length", k);
        // An empty value takes no space, so c stays just after the key name.
        if (dlen == 0) {
          if (doff != 0) return at("empty value with a data offset", k);
        } else {
          if (doff != c) return at("value does not follow the key name", k);
          if (doff + dlen > f.size()) return at("value past the end", k);
          key.value.assign(f.begin() + doff, f.begin() + doff + dlen);
          c = doff + dlen;
        }
        app.keys.push_back(key);
        uint32_t next = Get32(f, k);
        if (next == 0) break;
        // Links must equal c, which only grows, so a cyclic chain cannot loop forever.
        if (next != c) return at("nextKey is not the next block", k);
      }
    }
    apps->push_back(app);
    uint32_t next = Get32(f, a);
    if (next == 0) break;
    if (next != c) return at("nextApp is not the next block", a);
  }
  if (c != f.size()) return at("bytes after the last application", c);
  return "";
}

}  // namespace profkit
