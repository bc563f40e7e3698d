// A small JSON writer for prftool's machine-readable output.
//
// The writer appends to its own string; the caller takes JsonWriter::out when done. Layout
// is fixed (two-space indent, one member or element a line, members in the order written)
// so that output is stable byte for byte. Commas and indentation are the writer's business;
// the caller only has to pair every Begin with its End and give each object member a key.
//
// Strings passed to JsonString must be valid UTF-8 (IsValidUtf8); bytes that are not are
// the caller's fault and are written as U+FFFD so that the document stays valid JSON.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace profkit {

struct JsonWriter {
  std::string out;
  // One entry per open object or array: true until its first member has been written.
  std::vector<bool> firstInScope;
  bool afterKey = false;  // a member key was just written; the value follows on its line
};

void JsonBeginObject(JsonWriter* w);
void JsonEndObject(JsonWriter* w);
void JsonBeginArray(JsonWriter* w);
void JsonEndArray(JsonWriter* w);
void JsonKey(JsonWriter* w, std::string_view key);
void JsonString(JsonWriter* w, std::string_view utf8);
void JsonNumber(JsonWriter* w, uint64_t value);
void JsonSigned(JsonWriter* w, int64_t value);
void JsonBool(JsonWriter* w, bool value);
void JsonNull(JsonWriter* w);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence.
bool IsValidUtf8(std::string_view bytes);

}  // namespace profkit
