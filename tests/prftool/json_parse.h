// The tests' reader of JSON documents (prftool's --json output): nlohmann-json, strict (one
// whole document, nothing after it, no comments, well-formed UTF-8 and escapes), with the
// members of each object kept in document order.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace profkit {

using JsonValue = nlohmann::ordered_json;

// Parses one whole document. On failure returns false and sets *error to the parser's
// reason, which names the byte offset.
inline bool ParseJson(std::string_view text, JsonValue* value, std::string* error) {
  try {
    *value = JsonValue::parse(text);
    return true;
  } catch (const JsonValue::parse_error& e) {
    *error = e.what();
    return false;
  }
}

}  // namespace profkit
