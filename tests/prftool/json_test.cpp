// The JSON writer's layout and escaping, UTF-8 validation, and what the writer wrote read
// back by the tests' reader; the reader's strictness, which the other JSON checks lean on.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "json_parse.h"
#include "prftool/views/json_writer.h"

namespace profkit {

namespace {

// The writer indents two spaces a level and gives each member or element its own line, but keeps
// an empty object or array together as {} or []. The newline at the very end comes with closing
// the outermost object: a bare string, as in the next tests, ends at its quote.
TEST(JsonWriter, WritesAFixedLayout) {
  JsonWriter w;
  JsonBeginObject(&w);
  JsonKey(&w, "a");
  JsonNumber(&w, 12);
  JsonKey(&w, "list");
  JsonBeginArray(&w);
  JsonBool(&w, true);
  JsonBeginObject(&w);
  JsonEndObject(&w);
  JsonBeginArray(&w);
  JsonEndArray(&w);
  JsonString(&w, "x");
  JsonEndArray(&w);
  JsonEndObject(&w);
  EXPECT_EQ(w.out,
            "{\n"
            "  \"a\": 12,\n"
            "  \"list\": [\n"
            "    true,\n"
            "    {},\n"
            "    [],\n"
            "    \"x\"\n"
            "  ]\n"
            "}\n");
}

TEST(JsonWriter, EscapesControlBytesQuotesAndBackslashes) {
  JsonWriter w;
  // The length 14 is given because the text holds a NUL, at which a plain C string would end. JSON
  // demands escapes only below 0x20, so 0x7f goes through raw.
  JsonString(&w, std::string("q\"b\\\b\f\n\r\t\x01\x1f\x7f\0z", 14));
  EXPECT_EQ(w.out, "\"q\\\"b\\\\\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\\u0000z\"");
}

TEST(JsonWriter, PassesUtf8ThroughAndReplacesStrayBytes) {
  JsonWriter w;
  JsonString(&w, "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
  EXPECT_EQ(w.out, "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"");
  JsonWriter bad;
  // 0xff can occur in no UTF-8 sequence, so it comes out as EF BF BD, the bytes of U+FFFD.
  JsonString(&bad, "a\xff");
  EXPECT_EQ(bad.out, "\"a\xef\xbf\xbd\"");
}

// Both overlong cases spell U+002F, in two and in three bytes where one is due, and ED A0 80 would
// be U+D800. EF BF BF is U+FFFF, a noncharacter but well formed, so it passes.
TEST(IsValidUtf8, AcceptsOnlyWellFormedSequences) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"ascii", true},
      {std::string("nul\0inside", 10), true},
      {"\xc3\xa9", true},
      {"\xef\xbf\xbf", true},
      {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF
      {"\xc3", false},              // cut
      {"\xc0\xaf", false},          // overlong
      {"\xe0\x80\xaf", false},      // overlong
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\x80", false},              // stray continuation
      {"\xe2\x82", false},          // cut
      {"\xe2\x28\xa1", false},      // bad continuation
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(JsonReader, ReadsBackWhatTheWriterWrote) {
  std::mt19937 rng(11);
  for (int round = 0; round < 100; ++round) {
    // Random code points (no surrogates) as UTF-8, including control characters.
    std::string text;
    for (int i = rng() % 12; i > 0; --i) {
      // One draw in four is a control character, which the writer has to escape; an even draw over
      // the whole range would hardly ever hit one.
      uint32_t cp = rng() % 4 == 0 ? rng() % 0x20 : rng() % 0x10FFFF;
      if (cp >= 0xD800 && cp <= 0xDFFF) cp = 'x';
      std::string one;
      if (cp < 0x80) {
        one.push_back(static_cast<char>(cp));
      } else if (cp < 0x800) {
        one = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
      } else if (cp < 0x10000) {
        // U+20AC, for example, splits into 2, 0x02 and 0x2C and becomes E2 82 AC.
        one = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
               static_cast<char>(0x80 | (cp & 0x3F))};
      } else {
        one = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
               static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
      }
      text += one;
    }
    // The writer replaces stray bytes, so reading back the same text can be expected only of valid
    // UTF-8. A slip in the encoding above stops here instead of showing up as a difference below.
    ASSERT_TRUE(IsValidUtf8(text));
    JsonWriter w;
    JsonBeginObject(&w);
    JsonKey(&w, text);
    JsonString(&w, text);
    JsonEndObject(&w);
    JsonValue v;
    std::string error;
    ASSERT_TRUE(ParseJson(w.out, &v, &error)) << error;
    ASSERT_TRUE(v.is_object());
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v.begin().key(), text);
    EXPECT_EQ(v.begin().value(), text);
  }
}

TEST(JsonReader, RejectsBrokenDocuments) {
  for (const char* text : {"", "{", "{\"a\" 1}", "[1,]", "\"\\u12\"", "\"\\ud800\"", "01", "{} x",
                           "\"raw\ncontrol\"", "[tru]"}) {
    JsonValue v;
    std::string error;
    EXPECT_FALSE(ParseJson(text, &v, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

TEST(JsonReader, DecodesSurrogatePairs) {
  JsonValue v;
  std::string error;
  // The pair gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four bytes in UTF-8; the single
  // escape after it gives two.
  ASSERT_TRUE(ParseJson("\"\\ud83d\\ude00\\u00e9\"", &v, &error)) << error;
  EXPECT_EQ(v, "\xf0\x9f\x98\x80\xc3\xa9");
}

}  // namespace

}  // namespace profkit
