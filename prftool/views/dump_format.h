// The two dump forms of prftool. Both are stable: changing either is a format change.
//
// Text form, one line each, in chain order:
//   [APPLICATION]
//   KEY = VALUE
// Names are C-escaped (text_escape.h) with '[', ']' and '=' also written as \xHH, so the
// first " = " of a key line always ends the key. A value is text when every byte, apart
// from one final NUL, is printable ASCII (0x20..0x7E), tab, LF or CR; text is written as
// a double-quoted C-escaped string (with \" for a quote) of the bytes before that NUL, and
// a text value stored without a final NUL is followed by " (no NUL)". The empty value is
// text without a NUL: "" (no NUL). Any other value is written as lower-case hex.
//
// JSON form, one document:
//   {"format": "prftool-dump", "version": 1, "applications": [
//     {"name": ..., "nameHex": ..., "keys": [
//       {"name": ..., "nameHex": ..., "length": N, "hex": ..., "nul": B, "text": ...}]}]}
// "nameHex" and "hex" are always present and hold every byte (lower-case hex). "name" is
// present when the name is valid UTF-8. "nul" tells whether the value's last byte is a NUL;
// "text" is present when the value without that final NUL is valid UTF-8 and holds exactly
// those bytes (control bytes escaped the JSON way).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "access/profile_contents.h"
#include "prftool/views/json_writer.h"

namespace profkit {

// With a code page (--encoding, text_encoding.h), the bytes 0x80..0xFF that page maps count
// as printable and show as its characters in UTF-8, in names and in text values; a byte it
// does not map stays \xHH in a name and makes a value hex. In JSON, "name" and "text" are
// then present when the page maps every byte, and hold its characters. Code page 0: the
// forms above, byte for byte.

// True when the value shows as a quoted string in the text form.
bool IsTextValue(std::string_view value, uint16_t codePage = 0);
// The VALUE part of a key line.
std::string FormatDumpValue(std::string_view value, uint16_t codePage = 0);
// A name as the text form writes it.
std::string DumpName(std::string_view name, uint16_t codePage = 0);
std::string FormatDumpText(const ProfileContents& contents);
std::string FormatDumpJson(const ProfileContents& contents);

// The same forms written as a walk visits the profile: each call appends to out (the text
// form) or to the writer's out (JSON), which the caller may take and clear between calls.
void AppendDumpTextApp(std::string* out, std::string_view name, uint16_t codePage = 0);
void AppendDumpTextKey(std::string* out, std::string_view name, std::string_view value,
                       uint16_t codePage = 0);

// The members of the JSON form that give a name ("name" when valid UTF-8, "nameHex") and a
// value ("length", "hex", "nul", and "text" when valid UTF-8), into the open object; diff's
// JSON document gives names and values the same way.
void JsonNameMembers(JsonWriter* w, std::string_view name, uint16_t codePage = 0);
void JsonValueMembers(JsonWriter* w, std::string_view value, uint16_t codePage = 0);

struct DumpJson {
  JsonWriter w;
  bool inApp = false;  // an application's object and its key array are open
  uint16_t codePage = 0;
};
void BeginDumpJson(DumpJson* d);
void DumpJsonApp(DumpJson* d, std::string_view name);
void DumpJsonKey(DumpJson* d, std::string_view name, std::string_view value);
void EndDumpJson(DumpJson* d);

}  // namespace profkit
