// C-style escaping and hex for prftool's text forms.
//
// Profile names and values are byte strings; prftool shows them in text (dump, apply batch
// fields) through one escape syntax so that any byte can be written and read back:
//   \\  backslash    \t  tab    \n  line feed    \r  carriage return    \0  NUL
//   \"  double quote (accepted when reading; written inside quoted values)
//   \xHH  any byte, exactly two hex digits (either case)
// Everything else stands for itself. Hex is two digits per byte, lower case when written,
// either case when read, no separators.
//
// All functions are pure: they take views and return new strings (or, the Append forms,
// add to the end of a string the caller owns). A failed decode leaves the output
// unspecified and puts a one-line reason into *reason.
#pragma once

#include <string>
#include <string_view>

namespace profkit {

// Which bytes CEscape writes as escapes besides backslash and the control bytes.
struct EscapeOptions {
  bool quote = false;     // escape '"' (for double-quoted values)
  bool nameSafe = false;  // escape '[', ']' and '=' (for names in the dump form)
};

// Escapes every byte outside 0x20..0x7E, and the backslash, so the result is printable ASCII.
std::string CEscape(std::string_view bytes, EscapeOptions options = {});
void AppendCEscape(std::string* out, std::string_view bytes, EscapeOptions options = {});
// AppendCEscape when every byte is text (printable ASCII, tab, LF or CR); otherwise false,
// with out as it was.
bool AppendCEscapeText(std::string* out, std::string_view bytes, EscapeOptions options = {});
// For a caller that writes a whole line in one go: the size of the escaped bytes, or
// kNotText when textOnly and a byte is not text; then the escaped bytes written at out
// (which has room for that size), returning the end of what was written.
inline constexpr size_t kNotText = static_cast<size_t>(-1);
size_t CEscapedSize(std::string_view bytes, EscapeOptions options, bool textOnly);
char* WriteCEscape(char* out, std::string_view bytes, EscapeOptions options);

// The bytes C-escaped with \" for a quote, between double quotes: how prftool's messages
// and descriptions name an application, a key or a title.
std::string CQuoted(std::string_view bytes);

// Reverses CEscape (and accepts \" anywhere). Fails on a lone backslash at the end, an
// unknown escape letter, or \x without two hex digits.
bool CUnescape(std::string_view text, std::string* bytes, std::string* reason);

std::string HexEncode(std::string_view bytes);
void AppendHex(std::string* out, std::string_view bytes);
// Fails on an odd number of digits or a character that is not a hex digit.
bool HexDecode(std::string_view hex, std::string* bytes, std::string* reason);

}  // namespace profkit
