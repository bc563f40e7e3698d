// A plain model of the script format over the whole file held in memory, for the script
// reader's model test and its fuzz target (fuzz/script_reader_fuzz.cpp): reading starts at
// the keyword; a 0 byte and the end of the file both read as 0; a field is taken from the
// gap state through its closing quote and the character after it; the keywords are
// searched in the whole gap when a field opens. No blocks, no pieces: the definition only.
#pragma once

#include <string>

namespace profkit {

struct ModelReader {
  std::string bytes;
  size_t position;
  bool replaceMode;

  char Next() {
    if (position >= bytes.size()) return '\0';
    return bytes[position++];
  }
  std::string Field(size_t size) {
    std::string gap;
    std::string field;
    bool inField = false;
    bool pending = false;
    for (;;) {
      const char c = Next();
      if (c == '\0') break;
      if (!inField) {
        if (c == '"') {
          inField = true;
          if (gap.find("STRINGTABLE") != std::string::npos) replaceMode = false;
          if (gap.find("REPLACEMODE") != std::string::npos) replaceMode = true;
        } else {
          gap += c;
        }
        continue;
      }
      if (c == '"' && !pending) {
        pending = true;
        continue;
      }
      if (c != '"' && pending) break;
      pending = false;
      if (field.size() + 1 < size) field += c;
    }
    return field;
  }
};

}  // namespace profkit
