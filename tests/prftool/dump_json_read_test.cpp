// Reading dump --json back: the dump of random contents reads back as those contents,
// and a table of documents that must be refused with the exact place and reason.
#include "prftool/views/dump_json_read.h"

#include <gtest/gtest.h>

#include <string>

#include "prftool/views/dump_format.h"
#include "random_batch.h"

namespace profkit {

namespace {

// ParseDumpJson is tested from both sides: contents made by MakeBatch must survive a trip through
// FormatDumpJson, and each broken document must be refused with one exact message. Text that is
// not JSON is reported by line and column, a wrong member inside an application or key by a path
// such as applications[0].keys[0].
TEST(ParseDumpJson, ReadsBackWhatDumpWrites) {
  for (unsigned seed = 1; seed <= 100; ++seed) {
    Generator g(seed);
    Model model;
    // The last argument runs from 1 to 40 and comes from the seeded generator, so it varies with
    // the seed.
    MakeBatch(g, model, 1 + g.rng() % 40);
    ProfileContents read;
    std::string error;
    // A refusal ends the test, since there would be nothing useful to compare; a mismatch below
    // lets the other seeds run.
    ASSERT_TRUE(ParseDumpJson(FormatDumpJson(model.contents), &read, &error)) << error;
    EXPECT_EQ(read, model.contents) << "seed " << seed;
  }
}

TEST(ParseDumpJson, RefusesWithPlaceAndReason) {
  // Left open after the colon: a case adds the value of applications and the closing brace.
  const std::string head = R"({"format": "prftool-dump", "version": 1, "applications": )";
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"{\n  \"format\": \"prftool-dump\",\n  \"version\": 1 x}",
       "line 3, column 16: syntax error while parsing object - invalid literal; last read: '1 "
       "x'; expected '}'"},
      {"",
       "line 1, column 1: syntax error while parsing value - unexpected end of input; "
       "expected '[', '{', or a literal"},
      {"[]", "the document is not a JSON object"},
      {R"({"format": "other", "version": 1, "applications": []})",
       "not a prftool dump (format is not \"prftool-dump\")"},
      {R"({"format": "prftool-dump", "version": 2, "applications": []})", "version is not 1"},
      {head + "{}}", "applications is not an array"},
      {head + "[{\"name\": \"A\"}]}", "applications[0]: nameHex is missing"},
      {head + "[{\"nameHex\": \"4\", \"keys\": []}]}",
       "applications[0]: nameHex: odd number of hex digits"},
      {head + "[{\"nameHex\": \"41\", \"name\": \"B\", \"keys\": []}]}",
       "applications[0]: name does not agree with nameHex"},
      {head + "[{\"nameHex\": \"41\"}]}", "applications[0]: keys is not an array"},
      {head + "[{\"nameHex\": \"41\", \"keys\": [{\"nameHex\": \"6b\"}]}]}",
       "applications[0].keys[0]: hex is missing"},
      {head + "[{\"nameHex\": \"41\", \"keys\": [{\"nameHex\": \"6b\", \"hex\": 7}]}]}",
       "applications[0].keys[0]: hex is not a string"},
      {head + "[{\"nameHex\": \"41\", \"keys\": [{\"nameHex\": \"6b\", \"hex\": \"7600\", "
              "\"length\": 1}]}]}",
       "applications[0].keys[0]: length does not agree with hex"},
      {head + "[{\"nameHex\": \"41\", \"keys\": [{\"nameHex\": \"6b\", \"hex\": \"76\", "
              "\"nul\": true}]}]}",
       "applications[0].keys[0]: nul does not agree with hex"},
      {head + "[{\"nameHex\": \"41\", \"keys\": [{\"nameHex\": \"6b\", \"hex\": \"7600\", "
              "\"text\": \"w\"}]}]}",
       "applications[0].keys[0]: text does not agree with hex"},
  };
  for (const auto& c : cases) {
    ProfileContents read;
    // Fresh for each case, so a message left by the case before cannot match by accident.
    std::string error;
    EXPECT_FALSE(ParseDumpJson(c.text, &read, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace

}  // namespace profkit
