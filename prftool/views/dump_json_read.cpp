/*
 * Turns a JSON dump back into applications and keys, taking names and values from their bytes and
 * holding the readable members to those bytes. ParseDumpJson has the library parse the whole text,
 * then hands the tree to a Reader, whose Document checks the header members and walks applications
 * and keys in array order. Name and Key fetch bytes through Bytes or Hex and then compare optional
 * members through Agrees. The first failure is stored in Reader::error, and false travels back up
 * to ParseDumpJson, which empties the contents.
 */
#include "prftool/views/dump_json_read.h"

#include <nlohmann/json.hpp>

#include "access/text_escape.h"
#include "prftool/text_encoding.h"

namespace profkit {

namespace {

using Json = nlohmann::json;

// Line and column (both from 1, the column in bytes) of byte offset at in text.
std::string Position(std::string_view text, size_t at) {
  if (at > text.size()) at = text.size();
  size_t line = 1, lineStart = 0;
  for (size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
}

// Runs outside the try block of ParseDumpJson, so each typed get must follow a type check: a
// library exception thrown here would leave ParseDumpJson.
struct Reader {
  std::string error;
  uint16_t codePage = 0;

  // Bytes as a "name" or "text" member shows them; false when it cannot show them.
  bool Shown(std::string_view bytes, std::string* text) const {
    // Without a code page the bytes pass unchecked. Bytes that are not UTF-8 then match no parsed
    // string, since the parser accepts only valid UTF-8, and Agrees refuses the member.
    if (codePage == 0) {
      *text = bytes;
      return true;
    }
    return DecodeCodePage(bytes, codePage, text);
  }
  // The bytes of a hex member, or with a code page and without it, of its text member.
  bool Bytes(const Json& object, const char* hex, const char* textMember, const std::string& where,
             std::string* out) {
    // The hex member wins whenever it is present. When both members are absent this path is taken
    // too, so the error names the hex member as missing.
    if (codePage == 0 || object.contains(hex) || !object.contains(textMember)) {
      return Hex(object, hex, where, out);
    }
    // The const operator[] needs an existing member; the contains test above guarantees it.
    const Json& text = object[textMember];
    if (!text.is_string()) return Fail(where, std::string(textMember) + " is not a string");
    std::string reason;
    if (!EncodeTyped(text.get_ref<const std::string&>(), codePage, false, out, &reason)) {
      return Fail(where, std::string(textMember) + ": " + reason);
    }
    return true;
  }

  // Returns false so that a caller can write "return Fail(...)". An empty where is for errors of
  // the document as a whole and leaves out the "place: " prefix.
  bool Fail(const std::string& where, const std::string& what) {
    error = (where.empty() ? "" : where + ": ") + what;
    return false;
  }
  // The bytes of a required hex member.
  bool Hex(const Json& object, const char* member, const std::string& where, std::string* out) {
    const auto it = object.find(member);
    if (it == object.end()) return Fail(where, std::string(member) + " is missing");
    if (!it->is_string()) return Fail(where, std::string(member) + " is not a string");
    std::string reason;
    if (!HexDecode(it->get_ref<const std::string&>(), out, &reason)) {
      return Fail(where, std::string(member) + ": " + reason);
    }
    return true;
  }
  // An optional string member that must equal expected.
  bool Agrees(const Json& object, const char* member, std::string_view expected,
              const std::string& where, const char* of) {
    const auto it = object.find(member);
    if (it == object.end()) return true;
    if (!it->is_string()) return Fail(where, std::string(member) + " is not a string");
    std::string shown;
    if (!Shown(expected, &shown) || it->get_ref<const std::string&>() != shown) {
      return Fail(where, std::string(member) + " does not agree with " + of);
    }
    return true;
  }
  bool Name(const Json& object, const std::string& where, std::string* name) {
    if (!object.is_object()) return Fail(where, "not an object");
    // The order matters: Bytes fills *name before Agrees reads it. When the bytes were made from
    // "name" itself, the comparison becomes a round trip, and a text that does not decode back to
    // itself is refused.
    return Bytes(object, "nameHex", "name", where, name) &&
           Agrees(object, "name", *name, where, "nameHex");
  }
  bool Key(const Json& object, const std::string& where, ProfileKey* key) {
    if (!Name(object, where, &key->name)) return false;
    if (codePage != 0 && !object.contains("hex") && object.contains("text")) {
      // The text of a value, stored with its NUL unless "nul" says otherwise.
      if (!Bytes(object, "hex", "text", where, &key->value)) return false;
      const auto nul = object.find("nul");
      // A "nul" that is not a boolean also adds the NUL here, but is refused by the check further
      // down. If "abc" encodes to three bytes, the value has four without "nul" and three with
      // "nul" false; a "length" member must match that final size.
      if (nul == object.end() || !nul->is_boolean() || nul->get<bool>()) key->value.push_back('\0');
    } else if (!Hex(object, "hex", where, &key->value)) {
      return false;
    }
    // Taken from the bytes and not from "nul", so that the member can be checked against it. The
    // empty test comes first because back() needs at least one byte.
    const bool terminated = !key->value.empty() && key->value.back() == '\0';
    if (const auto it = object.find("length"); it != object.end()) {
      // The library stores a plain non-negative integer as unsigned, so -1 and 4.0 are refused
      // whatever the size.
      if (!it->is_number_unsigned() || it->get<uint64_t>() != key->value.size()) {
        return Fail(where, "length does not agree with hex");
      }
    }
    if (const auto it = object.find("nul"); it != object.end()) {
      if (!it->is_boolean() || it->get<bool>() != terminated) {
        return Fail(where, "nul does not agree with hex");
      }
    }
    // Only one NUL is taken off: for the bytes 61 00 00, "text" must still hold 61 00.
    const std::string_view text(key->value.data(), key->value.size() - (terminated ? 1 : 0));
    return Agrees(object, "text", text, where, "hex");
  }
  bool Document(const Json& doc, ProfileContents* contents) {
    if (!doc.is_object()) return Fail("", "the document is not a JSON object");
    const auto format = doc.find("format");
    // Comparing with a value of another JSON type gives unequal and does not throw, so no type
    // check is needed here or for "version".
    if (format == doc.end() || *format != "prftool-dump") {
      return Fail("", "not a prftool dump (format is not \"prftool-dump\")");
    }
    const auto version = doc.find("version");
    if (version == doc.end() || *version != 1) return Fail("", "version is not 1");
    const auto apps = doc.find("applications");
    if (apps == doc.end() || !apps->is_array()) return Fail("", "applications is not an array");
    for (size_t i = 0; i < apps->size(); ++i) {
      const std::string where = "applications[" + std::to_string(i) + "]";
      const Json& a = (*apps)[i];
      ProfileApp app;
      if (!Name(a, where, &app.name)) return false;
      const auto keys = a.find("keys");
      if (keys == a.end() || !keys->is_array()) return Fail(where, "keys is not an array");
      for (size_t j = 0; j < keys->size(); ++j) {
        ProfileKey key;
        if (!Key((*keys)[j], where + ".keys[" + std::to_string(j) + "]", &key)) return false;
        app.keys.push_back(std::move(key));
      }
      // An application is added once all its keys are read, but earlier ones are already in
      // contents when a later one fails; the caller has to clear them.
      contents->push_back(std::move(app));
    }
    return true;
  }
};

}  // namespace

bool ParseDumpJson(std::string_view text, ProfileContents* contents, std::string* error,
                   uint16_t codePage) {
  contents->clear();
  Json doc;
  try {
    doc = Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    // e.byte is the 1-based offset of the byte the parser stopped at; what() is
    // "[json.exception.parse_error.N] parse error at line L, column C: REASON".
    std::string what = e.what();
    const size_t column = what.find("column ");
    if (const size_t colon = what.find(": ", column == std::string::npos ? 0 : column);
        colon != std::string::npos) {
      what = what.substr(colon + 2);
    }
    *error = Position(text, e.byte == 0 ? 0 : e.byte - 1) + ": " + what;
    return false;
  } catch (const Json::exception& e) {
    *error = std::string("not readable as JSON: ") + e.what();
    return false;
  }
  Reader reader;
  reader.codePage = codePage;
  if (!reader.Document(doc, contents)) {
    *error = reader.error;
    contents->clear();
    return false;
  }
  return true;
}

}  // namespace profkit
