/*
 * Checks the escaped and hex text forms of byte strings in both directions: fixed tables pin the
 * exact spelling and the error reasons, while exhaustive and random inputs check that decoding
 * undoes encoding. CUnescape is given no options, so it has to read back what CEscape writes under
 * any of them.
 */
#include "access/text_escape.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace profkit {

namespace {

TEST(CEscape, WritesEveryNonPrintableByteAsAnEscape) {
  const struct {
    std::string bytes;
    EscapeOptions options;
    std::string text;
  } cases[] = {
      {"plain text", {}, "plain text"},
      {std::string("a\\b\tc\nd\re\0f", 11), {}, "a\\\\b\\tc\\nd\\re\\0f"},
      {"\x01\x1f\x7f\x80\xff", {}, "\\x01\\x1f\\x7f\\x80\\xff"},
      {"say \"hi\"", {}, "say \"hi\""},
      {"say \"hi\"", {.quote = true}, "say \\\"hi\\\""},
      {"[a]=b", {}, "[a]=b"},
      {"[a]=b", {.nameSafe = true}, "\\x5ba\\x5d\\x3db"},
  };
  // Each row is also read back. "\x5ba" shows why an escape must take exactly two digits: it is
  // '[' followed by a plain 'a', although 'a' is a hex digit too.
  for (const auto& c : cases) {
    EXPECT_EQ(CEscape(c.bytes, c.options), c.text) << c.text;
    std::string back, reason;
    ASSERT_TRUE(CUnescape(c.text, &back, &reason)) << reason;
    EXPECT_EQ(back, c.bytes);
  }
}

// Plain runs are escaped several bytes at a time: every byte value at every place of such a
// run, under every set of options, must come out as it does alone.
TEST(CEscape, ABytePlacedInAPlainRunIsEscapedAsAlone) {
  for (const EscapeOptions options :
       {EscapeOptions{}, EscapeOptions{true, false}, EscapeOptions{false, true},
        EscapeOptions{true, true}}) {
    for (int b = 0; b < 256; ++b) {
      // The byte's own escape serves as the reference, so this test checks independence from
      // position, not the spelling itself.
      const std::string alone = CEscape(std::string(1, static_cast<char>(b)), options);
      for (size_t at = 0; at < 19; ++at) {
        std::string bytes(19, 'a');
        bytes[at] = static_cast<char>(b);
        // With at = 3, three 'a's, the escape and 15 more 'a's are expected.
        const std::string want = std::string(at, 'a') + alone + std::string(18 - at, 'a');
        ASSERT_EQ(CEscape(bytes, options), want) << b << " at " << at;
      }
    }
  }
}

TEST(CUnescape, RejectsMalformedEscapes) {
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {
      {"abc\\", "backslash at the end of a field"}, {"\\q", "unknown escape \\q"},
      {"\\x4", "\\x needs two hex digits"},         {"\\x4g", "\\x needs two hex digits"},
      {"\\x", "\\x needs two hex digits"},          {"\\\x01", "unknown escape \\\\x01"},
  };
  // The reason is printable as well: for a backslash before byte 0x01 it spells that byte as \x01.
  for (const auto& c : cases) {
    std::string bytes, reason;
    EXPECT_FALSE(CUnescape(c.text, &bytes, &reason)) << c.text;
    EXPECT_EQ(reason, c.reason);
  }
}

TEST(CUnescape, AcceptsUpperCaseHexAndQuotes) {
  std::string bytes, reason;
  ASSERT_TRUE(CUnescape("\\xAB\\xcD\\\"", &bytes, &reason));
  EXPECT_EQ(bytes, "\xab\xcd\"");
}

TEST(Escape, RoundTripsRandomBytes) {
  // The fixed seed gives the same inputs on every run, so a failure can be repeated. Lengths run
  // from 0 to 39, which includes the empty string.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(rng() % 40, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    for (const EscapeOptions options : {EscapeOptions{}, EscapeOptions{true, true}}) {
      const std::string text = CEscape(bytes, options);
      for (char c : text) ASSERT_TRUE(c >= 0x20 && c <= 0x7e) << text;
      std::string back, reason;
      ASSERT_TRUE(CUnescape(text, &back, &reason)) << reason;
      ASSERT_EQ(back, bytes);
    }
    std::string back, reason;
    ASSERT_TRUE(HexDecode(HexEncode(bytes), &back, &reason));
    ASSERT_EQ(back, bytes);
  }
}

TEST(Hex, EncodesLowerCaseAndDecodesEitherCase) {
  // The explicit length is needed because the leading zero byte would otherwise end the literal.
  EXPECT_EQ(HexEncode(std::string("\x00\x1f\xAB\xff", 4)), "001fabff");
  EXPECT_EQ(HexEncode(""), "");
  std::string bytes, reason;
  ASSERT_TRUE(HexDecode("00FfaB", &bytes, &reason));
  EXPECT_EQ(bytes, std::string("\x00\xff\xab", 3));
  // bytes still holds three bytes from the decode above, so this also checks that the old content
  // is replaced.
  ASSERT_TRUE(HexDecode("", &bytes, &reason));
  EXPECT_EQ(bytes, "");
}

TEST(Hex, RejectsOddLengthAndNonDigits) {
  std::string bytes, reason;
  EXPECT_FALSE(HexDecode("abc", &bytes, &reason));
  EXPECT_EQ(reason, "odd number of hex digits");
  EXPECT_FALSE(HexDecode("0g", &bytes, &reason));
  EXPECT_EQ(reason, "not a hex digit: 'g'");
  // Four characters pass the length check, so the blank itself is what gets reported.
  EXPECT_FALSE(HexDecode("a 1b", &bytes, &reason));
  EXPECT_EQ(reason, "not a hex digit: ' '");
}

}  // namespace

}  // namespace profkit
