/*
 * Converts between stored code page bytes and UTF-8, in both directions. For output,
 * ShowInCodePage works on text that is already escaped and ShowRawInCodePage on raw bytes. For
 * input, EncodeTyped yields the bytes themselves, while the batch functions yield escaped ASCII
 * for a later parser. FeedTypedBatch keeps its state in TypedBatch between pieces, and
 * EndTypedBatch must follow the last piece to catch a character that was never finished.
 */
#include "prftool/text_encoding.h"

#include <cstdio>

#include "access/text_escape.h"
#include "common/code_page_text.h"
#include "host/host_env.h"

namespace profkit {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendEscapedByte(std::string* out, uint8_t byte) {
  constexpr char kDigits[] = "0123456789abcdef";
  out->append("\\x");
  out->push_back(kDigits[byte >> 4]);
  out->push_back(kDigits[byte & 0x0F]);
}

// "U+20AC "€"" for a message.
std::string Named(char32_t c) {
  // "U+", at most eight hex digits and the NUL take 11 bytes, so the buffer always suffices. Short
  // codes are padded to four digits, as in U+00E9.
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  std::string text;
  AppendUtf8(&text, c);
  return std::string(code) + " \"" + text + "\"";
}

// Reads one character at text[*pos] and appends the page's byte for it.
bool EncodeOne(std::string_view text, size_t* pos, uint16_t codePage, std::string* bytes,
               std::string* reason) {
  // On success exactly one byte is appended and *pos has moved past the character; FeedTypedBatch
  // relies on the single byte. The position in the reason counts from 1.
  char32_t c = 0;
  if (!NextUtf8(text, pos, &c)) {
    *reason = "not UTF-8 at byte " + std::to_string(*pos + 1);
    return false;
  }
  const int byte = CodePageByte(codePage, c);
  if (byte < 0) {
    *reason = "the character " + Named(c) + " is not in code page " + std::to_string(codePage);
    return false;
  }
  bytes->push_back(static_cast<char>(byte));
  return true;
}

}  // namespace

bool ParseEncoding(std::string_view word, uint16_t* codePage, std::string* reason) {
  unsigned long page = 0;
  if (word == "host") {
    page = HostCodePage();
  } else {
    if (word.empty() || word.size() > 5) page = 0;
    for (const char c : word) {
      if (c < '0' || c > '9') {
        // Zero doubles as the mark of a bad word: "850x" first gives 850, is reset here and then
        // refused below. An empty word never leaves zero.
        page = 0;
        break;
      }
      page = page * 10 + static_cast<unsigned long>(c - '0');
    }
  }
  // The range is tested before the cast, because 66386 cut to 16 bits would pass as 850. The
  // host's page has to be a known one as well.
  if (page == 0 || page > 0xFFFF || !IsTextCodePage(static_cast<uint16_t>(page))) {
    *reason = "--encoding: no code page " + CQuoted(word) + " (known: " + TextCodePageNames() +
              ", and host for the host's page" +
              (word == "host" ? ", here " + std::to_string(page) + ", which is not known" : "") +
              ")";
    return false;
  }
  *codePage = static_cast<uint16_t>(page);
  return true;
}

std::string ShowInCodePage(std::string_view escaped, uint16_t codePage) {
  if (codePage == 0) return std::string(escaped);
  std::string out;
  out.reserve(escaped.size());
  for (size_t i = 0; i < escaped.size(); ++i) {
    // A backslash with nothing after it is copied as it stands.
    if (escaped[i] != '\\' || i + 1 == escaped.size()) {
      out.push_back(escaped[i]);
      continue;
    }
    if (escaped[i + 1] == 'x' && i + 3 < escaped.size() && HexValue(escaped[i + 2]) >= 0 &&
        HexValue(escaped[i + 3]) >= 0) {
      const auto byte =
          static_cast<uint8_t>(HexValue(escaped[i + 2]) * 16 + HexValue(escaped[i + 3]));
      // Escapes below 0x80 keep their form, so \x1b never turns into a raw control character in
      // the output.
      const char32_t c = byte >= 0x80 ? CodePageChar(codePage, byte) : 0;
      if (c != 0) {
        AppendUtf8(&out, c);
      } else {
        out.append(escaped.substr(i, 4));
      }
      // Together with the loop's own step this passes the four characters of \xHH.
      i += 3;
      continue;
    }
    // Any other escape is two characters, copied whole.
    out.append(escaped.substr(i, 2));
    // The second character must be passed too: in \\xe9 the second backslash belongs to the first,
    // and read alone it would seem to start \xe9.
    ++i;
  }
  return out;
}

std::string ShowRawInCodePage(std::string_view bytes, uint16_t codePage) {
  if (codePage == 0) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (const char b : bytes) {
    const auto byte = static_cast<uint8_t>(b);
    // ASCII goes out raw, backslashes and control bytes included, so a stored backslash looks the
    // same as one that starts a \xHH written here.
    if (byte < 0x80) {
      out.push_back(b);
    } else if (const char32_t c = CodePageChar(codePage, byte); c != 0) {
      AppendUtf8(&out, c);
    } else {
      AppendEscapedByte(&out, byte);
    }
  }
  return out;
}

bool MapsEveryHighByte(std::string_view bytes, uint16_t codePage) {
  for (const char b : bytes) {
    const auto byte = static_cast<uint8_t>(b);
    if (byte >= 0x80 && CodePageChar(codePage, byte) == 0) return false;
  }
  return true;
}

bool DecodeCodePage(std::string_view bytes, uint16_t codePage, std::string* text) {
  // Checked first, so that no \xHH from ShowRawInCodePage can get into the decoded text, and *text
  // is left alone on failure.
  if (!MapsEveryHighByte(bytes, codePage)) return false;
  *text = ShowRawInCodePage(bytes, codePage);
  return true;
}

bool EncodeTyped(std::string_view text, uint16_t codePage, bool escaped, std::string* bytes,
                 std::string* reason) {
  bytes->clear();
  if (codePage == 0 && !escaped) {
    *bytes = text;
    return true;
  }
  // The loop header doesn't advance i; each branch has to do it, EncodeOne through its pointer.
  for (size_t i = 0; i < text.size();) {
    if (escaped && text[i] == '\\') {
      // One escape: \xHH is four characters, every other one two.
      const size_t length = i + 1 < text.size() && text[i + 1] == 'x' ? 4 : 2;
      std::string byte;
      // substr clips at the end of the text, so an escape that is cut short is handed over as it
      // is, without reading past the end.
      if (!CUnescape(text.substr(i, length), &byte, reason)) return false;
      bytes->append(byte);
      i += length;
    } else if (codePage == 0 || static_cast<uint8_t>(text[i]) < 0x80) {
      // With escapes on and no code page, bytes from 0x80 up also take this branch and are stored
      // as typed.
      bytes->push_back(text[i++]);
    } else if (!EncodeOne(text, &i, codePage, bytes, reason)) {
      return false;
    }
  }
  return true;
}

bool FeedTypedBatch(TypedBatch* t, std::string_view piece, std::string* escaped,
                    std::string* reason) {
  if (t->codePage == 0) {
    escaped->append(piece);
    return true;
  }
  std::string joined;
  std::string_view text = piece;
  // The bytes held back last time go in front of the new piece. joined is declared outside this
  // block because text views it for the rest of the call.
  if (!t->carry.empty()) {
    joined = t->carry + std::string(piece);
    t->carry.clear();
    text = joined;
  }
  const auto fail = [&](const std::string& what) {
    *reason = "line " + std::to_string(t->line) + ": " + what;
    return false;
  };
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (text[i] == '\\') {
      // An escape is kept whole; one of a character beyond ASCII is none.
      if (i + 1 == text.size()) {
        // The second character may come with the next piece. Carried bytes never include a line
        // end, so no line is counted twice.
        t->carry = text.substr(i);
        return true;
      }
      if (static_cast<uint8_t>(text[i + 1]) >= 0x80) {
        return fail("unknown escape before a character beyond ASCII");
      }
      // A line end right after a backslash is swallowed by the pair and has to be counted here.
      if (text[i + 1] == '\n') ++t->line;
      // Two characters are enough for \xHH as well: its digits follow as plain ASCII.
      escaped->append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (byte < 0x80) {
      if (text[i] == '\n') ++t->line;
      escaped->push_back(text[i++]);
      continue;
    }
    // A character the piece ends inside: its lead byte says how long it is.
    const size_t length = (byte & 0xE0) == 0xC0 ? 2 : (byte & 0xF0) == 0xE0 ? 3 : 4;
    // Example: of the three bytes E2 82 AC a piece brings only E2 82. The lead byte E2 asks for
    // three, so both wait in carry until AC arrives.
    if (i + length > text.size()) {
      bool continues = true;
      for (size_t k = i + 1; k < text.size(); ++k) {
        continues = continues && (static_cast<uint8_t>(text[k]) & 0xC0) == 0x80;
      }
      // Waiting helps only if the byte is a lead byte and all that follows it are continuation
      // bytes. Anything else falls through to EncodeOne and is refused at once.
      if (continues && (byte & 0xC0) == 0xC0) {
        t->carry = text.substr(i);
        return true;
      }
    }
    std::string stored;
    size_t at = i;
    if (!EncodeOne(text, &at, t->codePage, &stored, reason)) {
      // The byte position in EncodeOne's reason counts within this piece and its carry, not within
      // the batch, so it is dropped in favour of the line.
      return fail(reason->rfind("not UTF-8", 0) == 0 ? "not UTF-8" : *reason);
    }
    i = at;
    AppendEscapedByte(escaped, static_cast<uint8_t>(stored[0]));
  }
  return true;
}

bool EndTypedBatch(const TypedBatch& t, std::string* reason) {
  if (t.carry.empty() || t.carry == "\\") return true;  // a lone backslash: the parser's to say
  *reason = "line " + std::to_string(t.line) + ": not UTF-8 (the text ends inside a character)";
  return false;
}

bool EscapeTypedBatch(std::string_view text, uint16_t codePage, std::string* escaped,
                      std::string* reason) {
  escaped->clear();
  TypedBatch t;
  t.codePage = codePage;
  if (!FeedTypedBatch(&t, text, escaped, reason) || !EndTypedBatch(t, reason)) return false;
  // After EndTypedBatch agrees, carry is empty or a lone backslash. Passing the backslash on lets
  // the parser report it.
  escaped->append(t.carry);
  return true;
}

}  // namespace profkit
