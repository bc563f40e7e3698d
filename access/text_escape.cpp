/*
 * Turns byte strings into escaped or hex text and back. Escaping is driven by a table built at
 * compile time, picked first by a set number made from the options (quote adds 1, nameSafe adds 2)
 * and then by the byte. The append forms grow a string through AppendEscaped; CEscapedSize and
 * WriteCEscape split the same work into measuring and writing, so both must be given the same
 * options or the size will not fit what is written. The two decoders check as they read and share
 * HexValue for their digits.
 */
#include "access/text_escape.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace profkit {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Returns -1 for anything that is not a hex digit, since 0 is a digit's value; callers test for <
// 0.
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

// For each set of options, what each byte becomes when escaped: itself (1 byte), \\, \t,
// \n, \r, \0 or \" (2 bytes), or \xHH (4 bytes). The four bytes are kept whole so that a
// byte's form is copied in one move, whatever its width.
struct EscapeTable {
  uint8_t width[4][256];
  // Only the first width bytes of a form count. An \xHH form fills all four with no closing NUL,
  // so each copy must be given the width.
  char form[4][256][4];
  constexpr EscapeTable() : width(), form() {
    constexpr char kDigits[] = "0123456789abcdef";
    for (int set = 0; set < 4; ++set) {
      const bool quote = (set & 1) != 0, nameSafe = (set & 2) != 0;
      for (int c = 0; c < 256; ++c) {
        char* f = form[set][c];
        // A letter of 0 means the byte has no two-byte form. The NUL byte does not clash with
        // that, because its letter is the digit '0'.
        const char letter = c == '\\'             ? '\\'
                            : c == '\t'           ? 't'
                            : c == '\n'           ? 'n'
                            : c == '\r'           ? 'r'
                            : c == 0              ? '0'
                            : (quote && c == '"') ? '"'
                                                  : 0;
        if (letter != 0) {
          width[set][c] = 2;
          f[0] = '\\';
          f[1] = letter;
        } else if (c >= 0x20 && c <= 0x7E && !(nameSafe && (c == '[' || c == ']' || c == '='))) {
          width[set][c] = 1;
          f[0] = static_cast<char>(c);
        } else {
          // With nameSafe, '[' (0x5B) lands here: 0x5B >> 4 is 5 and 0x5B & 0x0F is 11, giving
          // \x5b.
          width[set][c] = 4;
          f[0] = '\\';
          f[1] = 'x';
          f[2] = kDigits[c >> 4];
          f[3] = kDigits[c & 0x0F];
        }
      }
    }
  }
};
constexpr EscapeTable kEscapes;

}  // namespace

namespace {

// Appends the escaped bytes: each run of bytes that stand for themselves in one move, each
// other byte as its form. With textOnly, a byte that is not text ends it: false, and out
// is cut back to where it was.
bool AppendEscaped(std::string* out, std::string_view bytes, EscapeOptions options, bool textOnly) {
  const int set = (options.quote ? 1 : 0) | (options.nameSafe ? 2 : 0);
  const uint8_t* width = kEscapes.width[set];
  const auto& form = kEscapes.form[set];
  const size_t start = out->size();
  const char* const s = bytes.data();
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    size_t j = i;
    while (j < n && width[static_cast<unsigned char>(s[j])] == 1) ++j;
    out->append(s + i, j - i);
    // A run that reaches the end leaves no byte to escape, and s[n] must not be read. For a, tab,
    // b the first pass appends "a" and \t, the second appends "b" and stops here.
    if (j == n) break;
    const auto byte = static_cast<unsigned char>(s[j]);
    // Only bytes that need an escape get this far, so a backslash passes the test and is still
    // escaped, while 0x01 fails it.
    if (textOnly && byte != '\t' && byte != '\n' && byte != '\r' && (byte < 0x20 || byte > 0x7E)) {
      out->resize(start);
      return false;
    }
    out->append(form[byte], width[byte]);
    i = j + 1;
  }
  return true;
}

}  // namespace

// Which bytes may stand in a text (printable ASCII, tab, LF, CR): 0 for those, 1 for others.
constexpr std::array<uint8_t, 256> kNotTextByte = [] {
  // The widths cannot answer this: tab and NUL both have width 2, yet only tab is text.
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[c] = (c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\n' || c == '\r' ? 0 : 1;
  }
  return t;
}();

size_t CEscapedSize(std::string_view bytes, EscapeOptions options, bool textOnly) {
  const uint8_t* width = kEscapes.width[(options.quote ? 1 : 0) | (options.nameSafe ? 2 : 0)];
  // Without a branch per byte: the widths summed, the bytes that are no text counted.
  size_t size = 0;
  unsigned notText = 0;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    size += width[byte];
    notText |= kNotTextByte[byte];
  }
  // The bytes 'a' and 0x01 give 1 + 4 = 5 without textOnly, and kNotText with it.
  return textOnly && notText != 0 ? kNotText : size;
}

// Checks no bound and adds no closing NUL. The pieces go by memcpy, so out must not overlap bytes.
// Empty input returns out unchanged.
char* WriteCEscape(char* out, std::string_view bytes, EscapeOptions options) {
  const int set = (options.quote ? 1 : 0) | (options.nameSafe ? 2 : 0);
  const uint8_t* width = kEscapes.width[set];
  const auto& form = kEscapes.form[set];
  const char* const s = bytes.data();
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    size_t j = i;
    while (j < n && width[static_cast<unsigned char>(s[j])] == 1) ++j;
    std::memcpy(out, s + i, j - i);
    out += j - i;
    if (j == n) break;
    const auto byte = static_cast<unsigned char>(s[j]);
    std::memcpy(out, form[byte], width[byte]);
    out += width[byte];
    i = j + 1;
  }
  return out;
}

void AppendCEscape(std::string* out, std::string_view bytes, EscapeOptions options) {
  AppendEscaped(out, bytes, options, false);
}

bool AppendCEscapeText(std::string* out, std::string_view bytes, EscapeOptions options) {
  return AppendEscaped(out, bytes, options, true);
}

std::string CQuoted(std::string_view bytes) {
  // nameSafe stays off, so brackets and '=' show as they are.
  return "\"" + CEscape(bytes, {.quote = true}) + "\"";
}

bool CUnescape(std::string_view text, std::string* bytes, std::string* reason) {
  // Cleared before text is read, so text must not be a view of *bytes.
  bytes->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    // Input is not held to what CEscape writes: a raw tab or a byte above 0x7E is taken as it
    // stands.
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
      // The zero is a complete escape, not the start of an octal number: \012 reads as NUL, '1',
      // '2'.
      case '0':
        bytes->push_back('\0');
        break;
      case '"':
        bytes->push_back('"');
        break;
      case 'x': {
        // i stands on the 'x'. A digit beyond the end counts as -1, so a cut-off escape fails like
        // a bad digit. \x4a gives 4 * 16 + 10 = 74, 'J'.
        const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
          *reason = "\\x needs two hex digits";
          return false;
        }
        bytes->push_back(static_cast<char>(high * 16 + low));
        // Leaves i on the second digit; the loop's own step moves past it.
        i += 2;
        break;
      }
      // The letter is itself escaped in the reason, so a line feed there cannot break the message
      // into two lines.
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
  // Tested before the loop, which can then read hex[i + 1] without a bound check.
  if (hex.size() % 2 != 0) {
    *reason = "odd number of hex digits";
    return false;
  }
  bytes->reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexValue(hex[i]);
    const int low = HexValue(hex[i + 1]);
    // The reason names the earlier bad character of the pair: for "4g" that is the 'g' at i + 1.
    if (high < 0 || low < 0) {
      *reason = "not a hex digit: '" + CEscape(hex.substr(high < 0 ? i : i + 1, 1)) + "'";
      return false;
    }
    bytes->push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

}  // namespace profkit
