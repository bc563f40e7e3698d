/*
 * Parses JSON text into a tree of JsonValue by recursive descent. ParseJson starts a Reader on the
 * text; Value looks at one character and hands over to the method for that kind, and Members and
 * Elements call Value again for what they contain. All of them share one position, which moves
 * forward past what has been read. A false result passes straight up through the callers, and the
 * first reason recorded is the one reported. Numbers are whole numbers only.
 */
#include "json_reader.h"

namespace {

struct Reader {
  std::string_view text;
  size_t pos = 0;
  std::string error;
  int depth = 0;

  // Returns false so that a caller can fail and leave in one statement. The offset is where
  // reading stood at the time, which can be just past the offending byte.
  bool Fail(const std::string& what) {
    if (error.empty()) error = what + " at offset " + std::to_string(pos);
    return false;
  }
  void SkipSpace() {
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\n' || text[pos] == '\r' || text[pos] == '\t')) {
      ++pos;
    }
  }
  bool Literal(std::string_view word) {
    // At the end of the text substr gives a shorter piece, so a word that is cut off compares
    // unequal and needs no length check.
    if (text.substr(pos, word.size()) != word) return Fail("bad literal");
    pos += word.size();
    return true;
  }
  // Reads four hex digits of either case, most significant first: 00e9 gives 0xE9.
  bool Hex4(uint32_t* out) {
    if (pos + 4 > text.size()) return Fail("short \\u escape");
    *out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text[pos++];
      int v = (c >= '0' && c <= '9')   ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      if (v < 0) return Fail("bad \\u escape");
      *out = *out * 16 + static_cast<uint32_t>(v);
    }
    return true;
  }
  // The first byte tells the length and the others carry six bits each. For U+00E9 the top bits
  // are 3 and the low six are 0x29, which gives C3 A9.
  static void AppendUtf8(std::string* out, uint32_t cp) {
    if (cp < 0x80) {
      out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  bool String(std::string* out) {
    if (pos >= text.size() || text[pos] != '"') return Fail("expected a string");
    ++pos;
    out->clear();
    while (pos < text.size()) {
      // Unsigned, so that bytes from 0x80 up are not taken for control bytes where char is signed.
      // They are copied as they are, without a check that they form valid UTF-8.
      const auto c = static_cast<unsigned char>(text[pos++]);
      if (c == '"') return true;
      if (c < 0x20) return Fail("raw control byte in a string");
      if (c != '\\') {
        out->push_back(static_cast<char>(c));
        continue;
      }
      // A backslash as the last byte leaves the loop and is reported as an unterminated string.
      if (pos >= text.size()) break;
      const char e = text[pos++];
      switch (e) {
        case '"':
          out->push_back('"');
          break;
        case '\\':
          out->push_back('\\');
          break;
        case '/':
          out->push_back('/');
          break;
        case 'b':
          out->push_back('\b');
          break;
        case 'f':
          out->push_back('\f');
          break;
        case 'n':
          out->push_back('\n');
          break;
        case 'r':
          out->push_back('\r');
          break;
        case 't':
          out->push_back('\t');
          break;
        case 'u': {
          uint32_t cp;
          if (!Hex4(&cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low;
            if (!Literal("\\u") || !Hex4(&low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("bad surrogate pair");
            // Each half carries ten bits. D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is
            // U+1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return Fail("lone low surrogate");
          }
          AppendUtf8(out, cp);
          break;
        }
        default:
          return Fail("bad escape");
      }
    }
    return Fail("unterminated string");
  }
  bool Value(JsonValue* v) {
    // Counts the values now open, so 64 levels pass and the 65th is refused before the recursion
    // goes further. Early returns do not count back down, which does not matter because a failure
    // ends the parse.
    if (++depth > 64) return Fail("nested too deeply");
    SkipSpace();
    if (pos >= text.size()) return Fail("expected a value");
    const char c = text[pos];
    bool ok;
    if (c == '{') {
      v->kind = JsonValue::Kind::kObject;
      ok = Members(v);
    } else if (c == '[') {
      v->kind = JsonValue::Kind::kArray;
      ok = Elements(v);
    } else if (c == '"') {
      v->kind = JsonValue::Kind::kString;
      ok = String(&v->string);
    } else if (c == 't' || c == 'f') {
      v->kind = JsonValue::Kind::kBool;
      v->boolean = c == 't';
      ok = Literal(c == 't' ? "true" : "false");
    } else if (c == 'n') {
      v->kind = JsonValue::Kind::kNull;
      ok = Literal("null");
    } else if ((c >= '0' && c <= '9') || (c == '-' && pos + 1 < text.size() &&
                                          text[pos + 1] >= '0' && text[pos + 1] <= '9')) {
      v->kind = JsonValue::Kind::kNumber;
      // The sign is kept apart from the digits: -5 is stored as negative with the number 5.
      v->negative = c == '-';
      if (v->negative) ++pos;
      // A lone 0 is allowed but 01 is not. The position is on a digit here, as a minus sign was
      // accepted only with a digit after it.
      if (text[pos] == '0' && pos + 1 < text.size() && text[pos + 1] >= '0' && text[pos + 1] <= '9') {
        return Fail("leading zero");
      }
      v->number = 0;
      // Stops at the first byte that is not a digit, so in 1.5 the point is left for the caller,
      // which refuses it.
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        v->number = v->number * 10 + static_cast<uint64_t>(text[pos++] - '0');
      }
      ok = true;
    } else {
      ok = Fail("unexpected character");
    }
    --depth;
    return ok;
  }
  // Entered with the position on the opening brace. After a comma the loop demands another name,
  // so {"a":1,} fails. Repeated names are all kept, in document order.
  bool Members(JsonValue* v) {
    ++pos;
    SkipSpace();
    if (pos < text.size() && text[pos] == '}') return ++pos, true;
    for (;;) {
      SkipSpace();
      std::pair<std::string, JsonValue> member;
      if (!String(&member.first)) return false;
      SkipSpace();
      if (pos >= text.size() || text[pos] != ':') return Fail("expected ':'");
      ++pos;
      if (!Value(&member.second)) return false;
      v->object.push_back(std::move(member));
      SkipSpace();
      if (pos < text.size() && text[pos] == ',') {
        ++pos;
        continue;
      }
      if (pos < text.size() && text[pos] == '}') return ++pos, true;
      return Fail("expected ',' or '}'");
    }
  }
  bool Elements(JsonValue* v) {
    ++pos;
    SkipSpace();
    if (pos < text.size() && text[pos] == ']') return ++pos, true;
    for (;;) {
      JsonValue element;
      // After a comma a value must follow, so the closing bracket in [1,] is refused as an
      // unexpected character.
      if (!Value(&element)) return false;
      v->array.push_back(std::move(element));
      SkipSpace();
      if (pos < text.size() && text[pos] == ',') {
        ++pos;
        continue;
      }
      if (pos < text.size() && text[pos] == ']') return ++pos, true;
      return Fail("expected ',' or ']'");
    }
  }
};

}  // namespace

// Returns the first member of that name, or null if there is none. The pointer leads into this
// value, so it must not outlive it.
const JsonValue* JsonValue::Find(std::string_view key) const {
  for (const auto& member : object) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

bool ParseJson(std::string_view text, JsonValue* value, std::string* error) {
  Reader r;
  r.text = text;
  *value = JsonValue{};
  if (!r.Value(value)) {
    *error = r.error;
    return false;
  }
  // White space may follow the document, but anything else makes the parse fail even though the
  // value itself was read.
  r.SkipSpace();
  if (r.pos != text.size()) {
    *error = "trailing bytes at offset " + std::to_string(r.pos);
    return false;
  }
  return true;
}
