// The dump forms: exact text lines, exact JSON, and JSON read back for arbitrary bytes.
#include "prftool/views/dump_format.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "access/text_escape.h"
#include "dump_json.h"

namespace profkit {

namespace {

using namespace std::string_literals;

// Small values and profiles built in memory go through FormatDumpValue, FormatDumpText and
// FormatDumpJson, and the results are compared with literal strings, so even a changed space or
// escape fails. The choice between quoted text and hex is also held against IsTextValue. The last
// test closes the loop through FromJson, which rebuilds the contents from the JSON for comparison.
TEST(DumpValue, ShowsTextQuotedAndEverythingElseAsHex) {
  const struct {
    // The s suffix on the literals keeps their NULs: without it "a\0b\0" would arrive as just "a".
    std::string value;
    std::string shown;
  } cases[] = {
      {"abc\0"s, "\"abc\""},
      {"abc"s, "\"abc\" (no NUL)"},
      {""s, "\"\" (no NUL)"},
      {"\0"s, "\"\""},
      {"tab\there\r\n\0"s, "\"tab\\there\\r\\n\""},
      {"say \"hi\" \\ [x] = y\0"s, "\"say \\\"hi\\\" \\\\ [x] = y\""},
      {"a\0b\0"s,
       "610062"
       "00"},
      {"\0\0"s, "0000"},
      {"\x01\x02"s, "0102"},
      {"caf\xe9\0"s, "636166e900"},
      {"\x7f"s, "7f"},
      // Escapes made before the byte that is not text are not kept.
      {"a\"\tb\\\x01\0"s, "612209625c0100"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDumpValue(c.value), c.shown) << HexEncode(c.value);
  }
}

// Values are judged several bytes at a time: any one byte value at any place of a longer
// printable value decides as it does alone, and the dump shows the value quoted exactly
// when it is text.
TEST(DumpValue, OneByteInALongValueDecidesAsAlone) {
  for (int b = 0; b < 256; ++b) {
    // The x keeps byte 0 from being last, where it would count as the terminator and pass as text.
    const bool alone = IsTextValue(std::string(1, static_cast<char>(b)) + "x");
    // Stops at 18, short of the last index 19, for the same reason: a NUL there would end a text
    // value.
    for (size_t at = 0; at < 19; ++at) {
      std::string value(20, 'v');
      value[at] = static_cast<char>(b);
      ASSERT_EQ(IsTextValue(value), alone) << b << " at " << at;
      // Hex never starts with a quote, so the first character tells the two forms apart.
      ASSERT_EQ(FormatDumpValue(value).front() == '"', alone) << b << " at " << at;
    }
  }
}

TEST(DumpText, WritesAppLinesThenKeyLinesInOrder) {
  // Neither the applications nor the keys are in sorted order, so a dump that sorted them would
  // fail.
  const ProfileContents contents = {
      {"Zeta", {{"b", "2\0"s}, {"a", "\x01"s}}},
      {"[odd]=name\n", {{"k = v", ""s}}},
      {"Empty", {}},
  };
  EXPECT_EQ(FormatDumpText(contents),
            "[Zeta]\n"
            "b = \"2\"\n"
            "a = 01\n"
            "[\\x5bodd\\x5d\\x3dname\\n]\n"
            "k \\x3d v = \"\" (no NUL)\n"
            "[Empty]\n");
  EXPECT_EQ(FormatDumpText({}), "");
}

TEST(DumpJson, WritesTheDocumentedLayout) {
  // Key's length of 3 counts the NUL that its text leaves out; Bin is not text, so it gets no text
  // member.
  const ProfileContents contents = {{"App", {{"Key", "hi\0"s}, {"Bin", "\xff"s}}}};
  EXPECT_EQ(FormatDumpJson(contents),
            "{\n"
            "  \"format\": \"prftool-dump\",\n"
            "  \"version\": 1,\n"
            "  \"applications\": [\n"
            "    {\n"
            "      \"name\": \"App\",\n"
            "      \"nameHex\": \"417070\",\n"
            "      \"keys\": [\n"
            "        {\n"
            "          \"name\": \"Key\",\n"
            "          \"nameHex\": \"4b6579\",\n"
            "          \"length\": 3,\n"
            "          \"hex\": \"686900\",\n"
            "          \"nul\": true,\n"
            "          \"text\": \"hi\"\n"
            "        },\n"
            "        {\n"
            "          \"name\": \"Bin\",\n"
            "          \"nameHex\": \"42696e\",\n"
            "          \"length\": 1,\n"
            "          \"hex\": \"ff\",\n"
            "          \"nul\": false\n"
            "        }\n"
            "      ]\n"
            "    }\n"
            "  ]\n"
            "}\n");
}

TEST(DumpJson, ReadsBackToTheSameBytes) {
  std::mt19937 rng(3);
  // The bytes c3 a9 form one UTF-8 character together but are invalid apart, and ff is never
  // valid.
  const std::string alphabet = "aZ09 \"\\\t\n\x01\x7f\xc3\xa9\xff\x80"s + '\0';
  auto randomBytes = [&](size_t most, bool allowNul) {
    std::string s(rng() % (most + 1), 'x');
    for (char& c : s) {
      do c = alphabet[rng() % alphabet.size()];
      while (!allowNul && c == '\0');
    }
    return s;
  };
  for (int round = 0; round < 50; ++round) {
    ProfileContents contents;
    // Up to three applications, whose names may be empty or repeat, so order and duplicates must
    // survive too.
    for (int a = rng() % 4; a > 0; --a) {
      ProfileApp app{randomBytes(8, false), {}};
      for (int k = rng() % 4; k > 0; --k)
        app.keys.push_back({randomBytes(8, false), randomBytes(20, true)});
      contents.push_back(std::move(app));
    }
    ASSERT_EQ(FromJson(FormatDumpJson(contents)), contents);
  }
}

}  // namespace

}  // namespace profkit
