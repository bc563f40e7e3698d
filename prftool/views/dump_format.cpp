#include "prftool/views/dump_format.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "access/text_escape.h"
#include "prftool/text_encoding.h"
#include "prftool/views/json_writer.h"

namespace profkit {

namespace {

std::string_view WithoutFinalNul(std::string_view value) {
  if (!value.empty() && value.back() == '\0') value.remove_suffix(1);
  return value;
}

}  // namespace

bool IsTextValue(std::string_view value, uint16_t codePage) {
  if (codePage != 0) {
    // The page's characters count as text too; ASCII as without one.
    std::string ascii;
    for (const char c : value) ascii.push_back(static_cast<uint8_t>(c) >= 0x80 ? 'a' : c);
    return MapsEveryHighByte(value, codePage) && IsTextValue(ascii, 0);
  }
  // Printable ASCII, tab, LF and CR.
  static constexpr auto kText = [] {
    std::array<bool, 256> text{};
    for (int c = 0x20; c <= 0x7E; ++c) text[c] = true;
    text['\t'] = text['\n'] = text['\r'] = true;
    return text;
  }();
  const std::string_view text = WithoutFinalNul(value);
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  size_t i = 0;
  // Eight printable bytes (none under 0x20, none 0x7F or above) at a time; a word with
  // another byte is looked at byte by byte.
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t x;
    std::memcpy(&x, text.data() + i, sizeof x);
    const uint64_t del = x ^ (kOnes * 0x7F);
    if ((x & kHigh) == 0 && (((x - kOnes * 0x20) & ~x) & kHigh) == 0 &&
        ((del - kOnes) & ~del & kHigh) == 0) {
      continue;
    }
    for (size_t k = 0; k < 8; ++k) {
      if (!kText[static_cast<unsigned char>(text[i + k])]) return false;
    }
  }
  for (; i < text.size(); ++i) {
    if (!kText[static_cast<unsigned char>(text[i])]) return false;
  }
  return true;
}

namespace {

// Text is told from other values as it is escaped: one pass over the bytes. With a code
// page the page's characters count as text too.
void AppendDumpValue(std::string* out, std::string_view value, uint16_t codePage) {
  const bool terminated = !value.empty() && value.back() == '\0';
  if (codePage != 0) {
    if (!IsTextValue(value, codePage)) {
      AppendHex(out, value);
      return;
    }
    out->push_back('"');
    *out += ShowInCodePage(CEscape(WithoutFinalNul(value), {.quote = true}), codePage);
  } else {
    out->push_back('"');
    if (!AppendCEscapeText(out, WithoutFinalNul(value), {.quote = true})) {
      out->pop_back();
      AppendHex(out, value);
      return;
    }
  }
  out->push_back('"');
  if (!terminated) *out += " (no NUL)";
}

}  // namespace

std::string FormatDumpValue(std::string_view value, uint16_t codePage) {
  std::string out;
  AppendDumpValue(&out, value, codePage);
  return out;
}

std::string DumpName(std::string_view name, uint16_t codePage) {
  return ShowInCodePage(CEscape(name, {.nameSafe = true}), codePage);
}

void AppendDumpTextApp(std::string* out, std::string_view name, uint16_t codePage) {
  out->push_back('[');
  if (codePage == 0) {
    AppendCEscape(out, name, {.nameSafe = true});
  } else {
    *out += DumpName(name, codePage);
  }
  *out += "]\n";
}

// A line is sized first and then written in one go: one growth of out per line, no
// zero-filled room beyond what the line takes. A value that is no text takes the hex form.
void AppendDumpTextKey(std::string* out, std::string_view name, std::string_view value,
                       uint16_t codePage) {
  if (codePage != 0) {
    *out += DumpName(name, codePage);
    *out += " = ";
    AppendDumpValue(out, value, codePage);
    out->push_back('\n');
    return;
  }
  constexpr EscapeOptions kName{.nameSafe = true}, kValue{.quote = true};
  const bool terminated = !value.empty() && value.back() == '\0';
  const std::string_view text = WithoutFinalNul(value);
  const size_t valueSize = CEscapedSize(text, kValue, true);
  if (valueSize == kNotText) {
    AppendCEscape(out, name, kName);
    *out += " = ";
    AppendHex(out, value);
    out->push_back('\n');
    return;
  }
  constexpr std::string_view kNoNul = " (no NUL)";
  const size_t nameSize = CEscapedSize(name, kName, false);
  const size_t start = out->size();
  out->resize(start + nameSize + 4 + valueSize + 2 + (terminated ? 0 : kNoNul.size()));
  // Bytes whose escaped form is as long as they are stand for themselves: one copy.
  char* o = out->data() + start;
  o = nameSize == name.size() ? std::copy(name.begin(), name.end(), o)
                              : WriteCEscape(o, name, kName);
  std::memcpy(o, " = \"", 4);
  o += 4;
  o = valueSize == text.size() ? std::copy(text.begin(), text.end(), o)
                               : WriteCEscape(o, text, kValue);
  *o++ = '"';
  if (!terminated) o = std::copy(kNoNul.begin(), kNoNul.end(), o);
  *o = '\n';
}

std::string FormatDumpText(const ProfileContents& contents) {
  std::string out;
  for (const ProfileApp& app : contents) {
    AppendDumpTextApp(&out, app.name);
    for (const ProfileKey& key : app.keys) AppendDumpTextKey(&out, key.name, key.value);
  }
  return out;
}

namespace {

// The text of bytes for the "name" and "text" members: the bytes themselves when they are
// valid UTF-8, or with a code page their characters when it maps every byte.
bool JsonText(std::string_view bytes, uint16_t codePage, std::string* text) {
  if (codePage != 0) return DecodeCodePage(bytes, codePage, text);
  if (!IsValidUtf8(bytes)) return false;
  *text = bytes;
  return true;
}

}  // namespace

void JsonNameMembers(JsonWriter* w, std::string_view name, uint16_t codePage) {
  if (std::string text; JsonText(name, codePage, &text)) {
    JsonKey(w, "name");
    JsonString(w, text);
  }
  JsonKey(w, "nameHex");
  JsonString(w, HexEncode(name));
}

void JsonValueMembers(JsonWriter* w, std::string_view value, uint16_t codePage) {
  JsonKey(w, "length");
  JsonNumber(w, value.size());
  JsonKey(w, "hex");
  JsonString(w, HexEncode(value));
  JsonKey(w, "nul");
  JsonBool(w, !value.empty() && value.back() == '\0');
  if (std::string text; JsonText(WithoutFinalNul(value), codePage, &text)) {
    JsonKey(w, "text");
    JsonString(w, text);
  }
}

void BeginDumpJson(DumpJson* d) {
  JsonWriter* w = &d->w;
  JsonBeginObject(w);
  JsonKey(w, "format");
  JsonString(w, "prftool-dump");
  JsonKey(w, "version");
  JsonNumber(w, 1);
  JsonKey(w, "applications");
  JsonBeginArray(w);
}

void DumpJsonApp(DumpJson* d, std::string_view name) {
  JsonWriter* w = &d->w;
  if (d->inApp) {
    JsonEndArray(w);
    JsonEndObject(w);
  }
  JsonBeginObject(w);
  JsonNameMembers(w, name, d->codePage);
  JsonKey(w, "keys");
  JsonBeginArray(w);
  d->inApp = true;
}

void DumpJsonKey(DumpJson* d, std::string_view name, std::string_view value) {
  JsonWriter* w = &d->w;
  JsonBeginObject(w);
  JsonNameMembers(w, name, d->codePage);
  JsonValueMembers(w, value, d->codePage);
  JsonEndObject(w);
}

void EndDumpJson(DumpJson* d) {
  JsonWriter* w = &d->w;
  if (d->inApp) {
    JsonEndArray(w);
    JsonEndObject(w);
    d->inApp = false;
  }
  JsonEndArray(w);
  JsonEndObject(w);
}

std::string FormatDumpJson(const ProfileContents& contents) {
  DumpJson d;
  BeginDumpJson(&d);
  for (const ProfileApp& app : contents) {
    DumpJsonApp(&d, app.name);
    for (const ProfileKey& key : app.keys) DumpJsonKey(&d, key.name, key.value);
  }
  EndDumpJson(&d);
  return d.w.out;
}

}  // namespace profkit
