// prftool's --encoding: the stored bytes of names and values shown as UTF-8 text of a
// code page (common/code_page_text.h), and UTF-8 arguments stored as that page's bytes.
//
// Shown text: the escaped forms of text_escape.h, in which a byte 0x80..0xFF the page maps
// to a character is written as that character in UTF-8 instead of \xHH. A byte the page
// maps to nothing keeps its \xHH, so nothing is lost and the form still reads back byte for
// byte. Everything else is as text_escape.h writes it.
//
// Typed text: UTF-8, each character stored as the page's byte for it; a character the page
// lacks is refused with a reason naming it. With escapes on, the escapes of text_escape.h
// (\\ \t \n \r \0 \" \xHH) stand for their bytes as they are, so that a name as list and
// dump print it can be typed back.
//
// A code page of 0 means no encoding: bytes go as stored, typed text as typed. All
// functions are pure; a failure leaves the output unspecified and one line in *reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace profkit {

// The code page an --encoding word names: a known page's number, or "host" for the host's
// page (ZEL_CODEPAGE, default 850). Fails for anything else.
bool ParseEncoding(std::string_view word, uint16_t* codePage, std::string* reason);

// Escaped text (text_escape.h's form) with each \xHH of a byte the page maps turned into
// that character. REQUIRES: every backslash of escaped starts an escape.
std::string ShowInCodePage(std::string_view escaped, uint16_t codePage);
// A stored value as it is, but with each byte 0x80..0xFF as the page's character, or as
// \xHH when the page maps it to nothing (get's plain form).
std::string ShowRawInCodePage(std::string_view bytes, uint16_t codePage);
// True when the page maps every byte 0x80..0xFF of bytes: a value of them may show as text.
bool MapsEveryHighByte(std::string_view bytes, uint16_t codePage);
// The bytes as UTF-8 when the page maps every one of them; false otherwise.
bool DecodeCodePage(std::string_view bytes, uint16_t codePage, std::string* text);

// Typed text (UTF-8, with escapes when escaped) into the bytes to store.
bool EncodeTyped(std::string_view text, uint16_t codePage, bool escaped, std::string* bytes,
                 std::string* reason);
// A batch in UTF-8 rewritten in plain escaped ASCII: each character beyond ASCII as \xHH
// of the page's byte; escapes and ASCII as they are. The line of a character the page
// lacks is named in the reason. The text may come in pieces, split anywhere: a character
// or an escape a piece ends inside waits for the next one.
struct TypedBatch {
  uint16_t codePage = 0;
  std::string carry;  // the start of a character or escape the last piece ended inside
  size_t line = 1;
};
// Appends the escaped form of what piece completes to *escaped.
bool FeedTypedBatch(TypedBatch* t, std::string_view piece, std::string* escaped,
                    std::string* reason);
// Fails when the text ended inside a character.
bool EndTypedBatch(const TypedBatch& t, std::string* reason);
// The whole text at once.
bool EscapeTypedBatch(std::string_view text, uint16_t codePage, std::string* escaped,
                      std::string* reason);

}  // namespace profkit
