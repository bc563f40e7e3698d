// Text between the bytes of a single-byte code page and UTF-8, for showing stored names and
// values to a user and for storing what a user typed. The bytes 0x00..0x7F are ASCII in
// every page known here; the upper half comes from each page's published mapping to
// Unicode (437 and 850, the pages of the host's text mode, and 1252, whose five unassigned
// bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to nothing). Double-byte pages are not known.
// Pure functions over tables: nothing to own, nothing changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace profkit {

// True for a code page these functions know.
bool IsTextCodePage(uint16_t codePage);
// The known pages, for messages: "437, 850, 1252".
const char* TextCodePageNames();

// The character byte stands for in codePage; 0 when the page maps the byte to nothing.
// REQUIRES: IsTextCodePage(codePage). The byte 0 maps to U+0000 itself: callers that need
// to tell it apart test the byte.
char32_t CodePageChar(uint16_t codePage, uint8_t byte);
// The byte of codePage that stands for c; -1 when the page lacks it.
int CodePageByte(uint16_t codePage, char32_t c);

// Appends the UTF-8 form of c (at most U+10FFFF).
void AppendUtf8(std::string* out, char32_t c);
// Reads the UTF-8 character at text[*pos] and moves *pos past it; false (pos unchanged) on
// a malformed, overlong or surrogate sequence.
bool NextUtf8(std::string_view text, size_t* pos, char32_t* c);

}  // namespace profkit
