// A small strict JSON reader for the tests: enough to parse prftool's --json output back
// and compare it with what the file holds. Numbers are kept as integers only, their
// magnitude in number and their sign in negative (prftool writes no others); anything else
// fails to parse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  uint64_t number = 0;
  bool negative = false;  // a number written with a leading '-'
  std::string string;     // UTF-8
  std::vector<JsonValue> array;
  std::vector<std::pair<std::string, JsonValue>> object;  // members in document order

  // The member named key, or nullptr.
  const JsonValue* Find(std::string_view key) const;
};

// Parses one whole document (surrounding whitespace allowed). On failure returns false and
// sets *error to a reason with the byte offset.
bool ParseJson(std::string_view text, JsonValue* value, std::string* error);
