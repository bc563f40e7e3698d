// --encoding's text forms: what is shown reads back as the very bytes, for any bytes and
// every page; a batch converted in pieces split anywhere is the batch converted whole.
#include "prftool/text_encoding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "access/text_escape.h"

namespace profkit {

namespace {

TEST(TextEncoding, WhatIsShownTypesBackAsTheSameBytes) {
  std::mt19937 random(2024);
  for (const uint16_t page : {437, 850, 1252}) {
    SCOPED_TRACE(page);
    for (int round = 0; round < 2000; ++round) {
      std::string bytes(random() % 24, '\0');
      for (char& b : bytes) b = static_cast<char>(random() % 256);
      if (round < 256) bytes = std::string(1, static_cast<char>(round)) + "\\x41";
      for (const EscapeOptions options : {EscapeOptions{}, EscapeOptions{.nameSafe = true}}) {
        const std::string shown = ShowInCodePage(CEscape(bytes, options), page);
        std::string back, reason;
        ASSERT_TRUE(EncodeTyped(shown, page, true, &back, &reason)) << reason << ": " << shown;
        ASSERT_EQ(HexEncode(back), HexEncode(bytes)) << shown;
      }
      // get's form: every byte the page maps is its character, the rest \xHH.
      std::string decoded;
      EXPECT_EQ(DecodeCodePage(bytes, page, &decoded), MapsEveryHighByte(bytes, page));
    }
  }
}

TEST(TextEncoding, ABatchInPiecesIsTheBatchWhole) {
  const struct {
    uint16_t page;
    std::string batch;
    std::string escaped;  // "" when it fails
    std::string reason;
  } cases[] = {
      {850, "set\tBüro\tk\tStraße\n", "set\tB\\x81ro\tk\tStra\\xe1e\n", ""},
      {437, "set\tA\\tB\tk\t½ \\\\ α\n", "set\tA\\tB\tk\t\\xab \\\\ \\xe0\n", ""},
      {850, "set\tA\tk\tok\nset\tA\tk\t5 €\n", "",
       "line 2: the character U+20AC \"€\" is not in code page 850"},
      {850, "set\tA\tk\t\\é\n", "", "line 1: unknown escape before a character beyond ASCII"},
      {850, "set\tA\tk\t\xC3", "", "line 1: not UTF-8 (the text ends inside a character)"},
      {850, "set\tA\tk\t\xFF\n", "", "line 1: not UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.batch);
    std::string whole, reason;
    const bool ok = EscapeTypedBatch(c.batch, c.page, &whole, &reason);
    EXPECT_EQ(ok, c.reason.empty());
    EXPECT_EQ(ok ? whole : reason, ok ? c.escaped : c.reason);
    // One byte at a time: every split point at once.
    TypedBatch t;
    t.codePage = c.page;
    std::string pieces, pieceReason;
    bool fed = true;
    for (const char b : c.batch) {
      if (!FeedTypedBatch(&t, std::string_view(&b, 1), &pieces, &pieceReason)) {
        fed = false;
        break;
      }
    }
    if (fed) fed = EndTypedBatch(t, &pieceReason);
    EXPECT_EQ(fed, ok);
    EXPECT_EQ(fed ? pieces + t.carry : pieceReason, ok ? whole : reason);
  }
}

}  // namespace

}  // namespace profkit
