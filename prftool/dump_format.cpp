/*
 * Renders profile contents as the text dump or as one JSON document. Both forms go through
 * applications and keys in the order contents holds them, and both treat one trailing NUL as apart
 * from a value's text.
 */
#include "prftool/dump_format.h"

#include "prftool/json_writer.h"
#include "prftool/text_escape.h"

namespace {

// Drops one NUL at most: the bytes 41 00 00 keep a NUL after the 41, so IsTextValue fails and the
// value dumps as hex.
std::string_view WithoutFinalNul(std::string_view value) {
  if (!value.empty() && value.back() == '\0') value.remove_suffix(1);
  return value;
}

std::string FormatName(std::string_view name) {
  return CEscape(name, {.nameSafe = true});
}

void JsonName(JsonWriter* w, std::string_view name) {
  // A name that is not valid UTF-8 has no "name" member; "nameHex" is there either way.
  if (IsValidUtf8(name)) {
    JsonKey(w, "name");
    JsonString(w, name);
  }
  JsonKey(w, "nameHex");
  JsonString(w, HexEncode(name));
}

}  // namespace

bool IsTextValue(std::string_view value) {
  for (char c : WithoutFinalNul(value)) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up fail too, so accented UTF-8 text dumps as hex here, while the JSON form
    // can still show it as text.
    if ((byte < 0x20 || byte > 0x7E) && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

std::string FormatDumpValue(std::string_view value) {
  if (!IsTextValue(value)) return HexEncode(value);
  const bool terminated = !value.empty() && value.back() == '\0';
  std::string out = "\"" + CEscape(WithoutFinalNul(value), {.quote = true}) + "\"";
  // An empty value prints as "" (no NUL); a value of one NUL prints as plain "".
  if (!terminated) out += " (no NUL)";
  return out;
}

std::string FormatDumpText(const ProfileContents& contents) {
  std::string out;
  for (const ProfileApp& app : contents) {
    out += "[" + FormatName(app.name) + "]\n";
    for (const ProfileKey& key : app.keys) {
      out += FormatName(key.name) + " = " + FormatDumpValue(key.value) + "\n";
    }
  }
  return out;
}

std::string FormatDumpJson(const ProfileContents& contents) {
  JsonWriter w;
  JsonBeginObject(&w);
  JsonKey(&w, "format");
  JsonString(&w, "prftool-dump");
  JsonKey(&w, "version");
  JsonNumber(&w, 1);
  JsonKey(&w, "applications");
  JsonBeginArray(&w);
  for (const ProfileApp& app : contents) {
    JsonBeginObject(&w);
    JsonName(&w, app.name);
    JsonKey(&w, "keys");
    JsonBeginArray(&w);
    for (const ProfileKey& key : app.keys) {
      JsonBeginObject(&w);
      JsonName(&w, key.name);
      JsonKey(&w, "length");
      JsonNumber(&w, key.value.size());
      JsonKey(&w, "hex");
      JsonString(&w, HexEncode(key.value));
      const bool terminated = !key.value.empty() && key.value.back() == '\0';
      JsonKey(&w, "nul");
      JsonBool(&w, terminated);
      // Length and hex count the final NUL, text does not: the bytes 41 00 give length 2, nul true
      // and text "A".
      const std::string_view text = WithoutFinalNul(key.value);
      if (IsValidUtf8(text)) {
        JsonKey(&w, "text");
        JsonString(&w, text);
      }
      JsonEndObject(&w);
    }
    JsonEndArray(&w);
    JsonEndObject(&w);
  }
  JsonEndArray(&w);
  JsonEndObject(&w);
  return w.out;
}
