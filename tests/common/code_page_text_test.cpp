// The code page tables against values of the pages' published mappings, each table a
// one-to-one map, and the UTF-8 reader's refusals.
#include "common/code_page_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace profkit {

namespace {

// Checks the single-byte code page lookups in both directions and the UTF-8 reader together with
// its writer. Hand-picked pairs pin individual table entries, a sweep over all 256 bytes then
// shows that each page reverses without collisions, and the last test decodes one character per
// string and encodes it back.
TEST(CodePageText, BytesMapToThePublishedCharacters) {
  const struct {
    uint16_t page;
    uint8_t byte;
    char32_t c;  // 0: mapped to nothing
  } cases[] = {
      {850, 0x41, U'A'},       {850, 0x81, U'\u00FC'}, {850, 0x9D, U'\u00D8'},
      {850, 0xD5, U'\u0131'},  {850, 0xF2, U'\u2017'}, {850, 0xFF, U'\u00A0'},
      {437, 0x81, U'\u00FC'},  {437, 0x9D, U'\u00A5'}, {437, 0xE0, U'\u03B1'},
      {437, 0xE1, U'\u00DF'},  {437, 0xFE, U'\u25A0'}, {1252, 0x80, U'\u20AC'},
      {1252, 0x81, 0},         {1252, 0x8D, 0},        {1252, 0x9F, U'\u0178'},
      {1252, 0xE9, U'\u00E9'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + " " + std::to_string(c.byte));
    EXPECT_EQ(CodePageChar(c.page, c.byte), c.c);
    // Zero marks an unmapped byte, so there is no character to look up in reverse; U+0000 itself
    // belongs to byte 0.
    if (c.c != 0) {
      EXPECT_EQ(CodePageByte(c.page, c.c), c.byte);
    }
  }
  EXPECT_FALSE(IsTextCodePage(932));
  // The euro sign has no place in page 850, and -1 cannot be confused with a byte value.
  EXPECT_EQ(CodePageByte(850, U'\u20AC'), -1);
}

TEST(CodePageText, EachPageIsOneToOne) {
  for (const uint16_t page : {437, 850, 1252}) {
    SCOPED_TRACE(page);
    std::set<char32_t> seen;
    int unmapped = 0;
    for (int b = 0; b < 256; ++b) {
      const char32_t c = CodePageChar(page, static_cast<uint8_t>(b));
      // Byte 0 legitimately maps to U+0000, so a zero result means unmapped only for the other
      // bytes.
      if (b != 0 && c == 0) {
        ++unmapped;
        continue;
      }
      EXPECT_TRUE(seen.insert(c).second) << "two bytes for one character at " << b;
      EXPECT_EQ(CodePageByte(page, c), b);
    }
    // Page 1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D undefined, so 251 characters remain in the
    // set.
    EXPECT_EQ(unmapped, page == 1252 ? 5 : 0);
  }
}

TEST(CodePageText, Utf8IsReadStrictly) {
  const struct {
    std::string text;
    bool ok;
    char32_t c;
  } cases[] = {
      {"A", true, U'A'},
      {"\xC3\xBC", true, U'\u00FC'},
      {"\xE2\x82\xAC", true, U'\u20AC'},
      {"\xF0\x9F\x98\x80", true, U'\U0001F600'},
      {"\xC0\x80", false, 0},          // overlong NUL
      {"\xE0\x80\xAF", false, 0},      // overlong slash
      {"\xED\xA0\x80", false, 0},      // a surrogate
      {"\xE2\x82", false, 0},          // cut short
      {"\x80", false, 0},              // a continuation byte alone
      {"\xF4\x90\x80\x80", false, 0},  // past U+10FFFF
      {"\xC3\x41", false, 0},          // a continuation that is not one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    size_t pos = 0;
    char32_t got = 0;
    EXPECT_EQ(NextUtf8(c.text, &pos, &got), c.ok);
    if (!c.ok) {
      // A refusal must leave the position where it was, even when the lead byte was valid, as in
      // E2 82.
      EXPECT_EQ(pos, 0u);
      continue;
    }
    EXPECT_EQ(got, c.c);
    // The whole sequence must be consumed: E2 82 AC gives 0x2000 + 0x80 + 0x2C = 0x20AC and moves
    // the position to 3.
    EXPECT_EQ(pos, c.text.size());
    std::string back;
    AppendUtf8(&back, got);
    EXPECT_EQ(back, c.text);
  }
}

}  // namespace

}  // namespace profkit
