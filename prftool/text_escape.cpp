/*
 * Writes bytes as printable ASCII and reads them back, as escapes or as hex pairs. CEscape and
 * HexEncode are thin wrappers round the appending forms, which add to a string the caller already
 * has. AppendCEscape is driven by a table built at compile time, and CUnescape accepts each escape
 * it can write. Both decoders clear their output first and, on failure, leave in it what was
 * decoded so far.
 */
#include "prftool/text_escape.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendHexByte(std::string* out, unsigned char byte) {
  out->push_back(kHexDigits[byte >> 4]);
  out->push_back(kHexDigits[byte & 0x0F]);
}

}  // namespace

std::string CEscape(std::string_view bytes, EscapeOptions options) {
  std::string out;
  AppendCEscape(&out, bytes, options);
  return out;
}

namespace {

// For each set of options, which bytes stand for themselves.
struct PlainBytes {
  // The first index is a pair of bits: 1 for quote, 2 for nameSafe. The table starts all false and
  // only 0x20 to 0x7E are ever set, so control bytes, 0x7F and everything above need an escape
  // under any options.
  bool plain[4][256];
  constexpr PlainBytes() : plain() {
    for (int set = 0; set < 4; ++set) {
      for (int c = 0x20; c <= 0x7E; ++c) {
        bool special = c == '\\' || ((set & 1) != 0 && c == '"') ||
                       ((set & 2) != 0 && (c == '[' || c == ']' || c == '='));
        plain[set][c] = !special;
      }
    }
  }
};
constexpr PlainBytes kPlain;

}  // namespace

void AppendCEscape(std::string* out, std::string_view bytes, EscapeOptions options) {
  // Bytes index this table as unsigned char, since a signed char such as 0xE9 would give a
  // negative index.
  const bool* plain = kPlain.plain[(options.quote ? 1 : 0) | (options.nameSafe ? 2 : 0)];
  size_t i = 0;
  while (i < bytes.size()) {
    // The run of bytes that stand for themselves goes in one piece.
    size_t run = i;
    while (run < bytes.size() && plain[static_cast<unsigned char>(bytes[run])]) ++run;
    out->append(bytes.data() + i, run - i);
    if (run == bytes.size()) break;
    const char c = bytes[run];
    // Moved on before the switch, because its cases jump straight back to the loop.
    i = run + 1;
    switch (c) {
      case '\\':
        *out += "\\\\";
        continue;
      case '\t':
        *out += "\\t";
        continue;
      case '\n':
        *out += "\\n";
        continue;
      case '\r':
        *out += "\\r";
        continue;
      case '\0':
        *out += "\\0";
        continue;
      default:
        break;
    }
    // With quote off the table lists the double quote as plain, so it doesn't get here.
    if (options.quote && c == '"') {
      *out += "\\\"";
    } else {
      *out += "\\x";
      // Always two digits: with nameSafe, a=b becomes a\x3db, and CUnescape takes just 3d as the
      // byte and b as a letter.
      AppendHexByte(out, static_cast<unsigned char>(c));
    }
  }
}

bool CUnescape(std::string_view text, std::string* bytes, std::string* reason) {
  bytes->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes->push_back(text[i]);
      continue;
    }
    if (i + 1 >= text.size()) {
      *reason = "backslash at the end of a field";
      return false;
    }
    const char letter = text[++i];
    switch (letter) {
      case '\\':
        bytes->push_back('\\');
        break;
      case 't':
        bytes->push_back('\t');
        break;
      case 'n':
        bytes->push_back('\n');
        break;
      case 'r':
        bytes->push_back('\r');
        break;
      // Not an octal escape: \01 reads as a NUL followed by the digit 1, which is how
      // AppendCEscape writes those two bytes.
      case '0':
        bytes->push_back('\0');
        break;
      case '"':
        bytes->push_back('"');
        break;
      case 'x': {
        // i stands on the x here. A digit beyond the end counts as -1, the same as a wrong
        // character, so \x4 at the end is refused.
        const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
          *reason = "\\x needs two hex digits";
          return false;
        }
        bytes->push_back(static_cast<char>(high * 16 + low));
        i += 2;
        break;
      }
      default:
        *reason = std::string("unknown escape \\") + CEscape(std::string_view(&letter, 1));
        return false;
    }
  }
  return true;
}

std::string HexEncode(std::string_view bytes) {
  std::string out;
  AppendHex(&out, bytes);
  return out;
}

void AppendHex(std::string* out, std::string_view bytes) {
  out->reserve(out->size() + bytes.size() * 2);
  for (char c : bytes) AppendHexByte(out, static_cast<unsigned char>(c));
}

bool HexDecode(std::string_view hex, std::string* bytes, std::string* reason) {
  bytes->clear();
  // Refused before the loop, which reads hex[i + 1] without a test of its own.
  if (hex.size() % 2 != 0) {
    *reason = "odd number of hex digits";
    return false;
  }
  bytes->reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexValue(hex[i]);
    const int low = HexValue(hex[i + 1]);
    // The message names the first bad digit of the pair: for "zq" it is z, for "4q" it is q.
    if (high < 0 || low < 0) {
      *reason = "not a hex digit: '" + CEscape(hex.substr(high < 0 ? i : i + 1, 1)) + "'";
      return false;
    }
    bytes->push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}
