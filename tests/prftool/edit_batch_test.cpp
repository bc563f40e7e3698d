// The apply batch parser: the operations, escaping, skipping, and the first bad line.
#include "prftool/edit_batch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ParseBatch, SkipsBlankAndCommentLinesButCountsThem) {
  const std::string text =
      "# a comment\n"
      "\n"
      "   \t \n"
      "set\tApp\tKey\tv\r\n"
      " # not a comment: an unknown operation\n";
  std::vector<EditOp> ops;
  std::string error;
  ASSERT_FALSE(ParseBatch(text, &ops, &error));
  EXPECT_EQ(error,
            "line 5: unknown operation \" # not a comment: an unknown operation\" (expected set, "
            "data, delkey or delapp)");
  // Cuts the text before its last line. The search cannot stop at the first comment, since that #
  // has no space before it, so the four good lines stay whole with their line ends.
  ASSERT_TRUE(ParseBatch(text.substr(0, text.rfind(" #")), &ops, &error)) << error;
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].line, 4);
  EXPECT_EQ(ops[0].value, "v");  // the CR of a CRLF line end is not part of the field
}

TEST(ParseBatch, DecodesFields) {
  // A doubled backslash in these literals is one backslash in the batch, so the parser sees an
  // escape, while \t in the literal is a real tab that separates fields. The last line has no line
  // end and must still be read.
  const std::string text =
      "set\tApp\tKey\tsome text\n"
      "data\tA\\tpp\tK\\\\ey\\n\t00ff7F\r\n"
      "data\tApp\tEmpty\t\n"
      "set\tApp\tNone\t\n"
      "delkey\tApp\tKey\n"
      "delapp\t\\x5bApp\\x5d\n"
      "set\tApp\tQuote\tsay \\\"hi\\\"";
  std::vector<EditOp> ops;
  std::string error;
  ASSERT_TRUE(ParseBatch(text, &ops, &error)) << error;
  // Must hold before the loop, which uses the index of an operation to pick its row in the table
  // of expected results.
  ASSERT_EQ(ops.size(), 7u);
  const struct {
    EditKind kind;
    std::string app, key, value;
    int line;
  } want[] = {
      {EditKind::kSetText, "App", "Key", "some text", 1},
      {EditKind::kSetData, "A\tpp", "K\\ey\n", std::string("\x00\xff\x7f", 3), 2},
      {EditKind::kSetData, "App", "Empty", "", 3},
      {EditKind::kSetText, "App", "None", "", 4},
      {EditKind::kDeleteKey, "App", "Key", "", 5},
      {EditKind::kDeleteApp, "[App]", "", "", 6},
      {EditKind::kSetText, "App", "Quote", "say \"hi\"", 7},
  };
  for (size_t i = 0; i < ops.size(); ++i) {
    EXPECT_EQ(ops[i].kind, want[i].kind) << i;
    EXPECT_EQ(ops[i].app, want[i].app) << i;
    EXPECT_EQ(ops[i].key, want[i].key) << i;
    EXPECT_EQ(ops[i].value, want[i].value) << i;
    EXPECT_EQ(ops[i].line, want[i].line) << i;
  }
  // A set gets a NUL added when stored: the nine characters of "some text" become ten bytes. Data
  // is stored as given, and an empty set is still one byte, the NUL. The explicit lengths keep the
  // NULs in the expected strings.
  EXPECT_EQ(StoredValue(ops[0]), std::string("some text\0", 10));
  EXPECT_EQ(StoredValue(ops[1]), std::string("\x00\xff\x7f", 3));
  EXPECT_EQ(StoredValue(ops[3]), std::string("\0", 1));
}

TEST(ParseBatch, ReportsTheFirstBadLine) {
  // One byte over the longest name accepted, which AcceptsTheLimits covers with 143.
  const std::string longName(144, 'n');
  const struct {
    std::string line;
    // Two ways of counting meet in these messages. The number of fields an operation takes leaves
    // out the operation itself, so set takes 3, but "field 4" counts it as field 1, which makes
    // the value of a set field 4.
    std::string error;
  } cases[] = {
      {"put\tA\tK\tv", "unknown operation \"put\" (expected set, data, delkey or delapp)"},
      {"SET\tA\tK\tv", "unknown operation \"SET\" (expected set, data, delkey or delapp)"},
      {"set A K v", "unknown operation \"set A K v\" (expected set, data, delkey or delapp)"},
      {"set\tA\tK", "set takes 3 tab-separated fields, found 2"},
      {"set\tA\tK\tv\textra", "set takes 3 tab-separated fields, found 4"},
      {"set\tA\t\tK\tv", "set takes 3 tab-separated fields, found 4"},
      {"delapp", "delapp takes 1 tab-separated fields, found 0"},
      {"delkey\tA", "delkey takes 2 tab-separated fields, found 1"},
      {"data\tA\tK\t0", "field 4: odd number of hex digits"},
      {"data\tA\tK\tzz", "field 4: not a hex digit: 'z'"},
      {"set\tA\\q\tK\tv", "field 2: unknown escape \\q"},
      {"set\tA\tK\tv\\", "field 4: backslash at the end of a field"},
      {"set\t\tK\tv", "application name is empty"},
      {"delkey\tA\t", "key name is empty"},
      {"delapp\tA\\0B", "application name contains a NUL"},
      {"set\tA\t" + longName + "\tv", "key name is 144 bytes; a name holds at most 143"},
      {"set\tA\tK\t" + std::string(65535, 'v'),
       "value is 65536 bytes with its NUL; a value holds at most 65535"},
      {"data\tA\tK\t" + std::string(2 * 65536, 'a'),
       "value is 65536 bytes; a value holds at most 65535"},
  };
  for (const auto& c : cases) {
    // Good lines around the bad one: the error names the bad line, and no ops come back.
    const std::string text = "set\tA\tK\tv\n#x\n" + c.line + "\ndelapp\tA\n";
    std::vector<EditOp> ops;
    std::string error;
    // Only the first 40 characters are shown, as one of the lines carries 131072 hex digits.
    EXPECT_FALSE(ParseBatch(text, &ops, &error)) << c.line.substr(0, 40);
    // The bad line is the third because the comment line before it is counted too.
    EXPECT_EQ(error, "line 3: " + c.error);
  }
}

// The largest sizes that pass, each one byte below a refused case above. The text of 65534
// characters reaches 65535 with its NUL, and 2 * 65535 hex digits make 65535 bytes of data with
// nothing added.
TEST(ParseBatch, AcceptsTheLimits) {
  const std::string name(143, 'n');
  const std::string text = "set\t" + name + "\t" + name + "\t" + std::string(65534, 't') +
                           "\ndata\tA\tK\t" + std::string(2 * 65535, 'f') + "\n";
  std::vector<EditOp> ops;
  std::string error;
  ASSERT_TRUE(ParseBatch(text, &ops, &error)) << error;
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(StoredValue(ops[0]).size(), 65535u);
  EXPECT_EQ(StoredValue(ops[1]).size(), 65535u);
}

TEST(ParseBatch, EmptyInputIsAnEmptyBatch) {
  // Both calls fill the same vector, so the one check at the end covers the empty text and the
  // text with only blank and comment lines.
  std::vector<EditOp> ops;
  std::string error;
  EXPECT_TRUE(ParseBatch("", &ops, &error));
  EXPECT_TRUE(ParseBatch("\n\n# only comments\n", &ops, &error));
  EXPECT_TRUE(ops.empty());
}

}  // namespace
