// Test helpers for the converter: building inputs in the newer record-tagged format, hex
// golden bytes, and a small independent reader of the classic output that checks the layout
// the converter promises (sequential records, one 0 byte after each name, capacities equal
// to lengths, links in order, fileEnd equal to the length).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace profkit {

Bytes Text(const std::string& text);  // bytes of a string, no NUL added

// A newer-format file under construction; each call appends one record.
struct NewerInput {
  Bytes bytes{0xDD, 0xCC, 0xBB, 0xAA};

  // APPN with name bytes and the NUL slot holding nulSlot (0 for a well-formed name).
  NewerInput& App(const Bytes& name, uint8_t nulSlot = 0);
  NewerInput& App(const std::string& name) { return App(Text(name)); }
  // KEYV with its value bytes present.
  NewerInput& Key(const Bytes& name, const Bytes& value);
  NewerInput& Key(const std::string& name, const std::string& value) {
    return Key(Text(name), Text(value));
  }
  // KEYV whose no-data field is noData (not 0) and whose value length says length.
  NewerInput& KeyNoData(const std::string& name, uint32_t length, uint32_t noData = 1);
  // Any 32-bit word, for odd tags and hand-made records.
  NewerInput& Word(uint32_t value);
  NewerInput& Raw(const Bytes& raw);
};

struct ClassicKey {
  Bytes name;  // stored name bytes, NUL included
  Bytes value;
  bool operator==(const ClassicKey&) const = default;
};
struct ClassicApp {
  Bytes name;
  std::vector<ClassicKey> keys;
  bool operator==(const ClassicApp&) const = default;
};

// Reads a converter's output. Returns "" and fills apps when the bytes hold exactly the
// promised layout, else a description of the first broken rule.
std::string ReadConverted(const Bytes& file, std::vector<ClassicApp>* apps);

}  // namespace profkit
