// The apply batch parser: the operations, escaping, skipping, and the first bad line.
#include "access/edit_batch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace profkit {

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
  const std::string longName(144, 'n');
  const struct {
    std::string line;
    std::string error;  // the error, or for "unknown operation" its start
  } cases[] = {
      {"put\tA\tK\tv", "unknown operation \"put\" (expected set, data, delkey or delapp)"},
      {"SET\tA\tK\tv", "unknown operation \"SET\" (expected set, data, delkey or delapp)"},
      {"set A K v",
       "unknown operation \"set A K v\": the fields of a line are separated by tabs, not blanks"},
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
    EXPECT_FALSE(ParseBatch(text, &ops, &error)) << c.line.substr(0, 40);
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

namespace {

// Feeds text to a BatchParser in pieces of size n (the last one shorter).
bool FeedInPieces(std::string_view text, size_t n, BatchParser* p) {
  for (size_t at = 0; at < text.size(); at += n) {
    if (!FeedBatch(p, text.substr(at, n))) return false;
  }
  return EndBatch(p);
}

// Whatever pieces a batch arrives in, it parses as ParseBatch parses it whole: the same
// operations, or the same first bad line.
TEST(BatchParser, PiecesParseAsTheWholeText) {
  const std::string texts[] = {
      "set\tA\tk\tv\r\n# note\n\ndata\tA\tb\t00ff\ndelkey\tA\tk\ndelapp\tA",
      "set\tA\tk\tv\nset\tA\tk\n",
      "set\tA\tk\tv\nfrobnicate\tA\n",
      "set\tA\tk\t" + std::string(65534, 't') + "\n",
  };
  for (const std::string& text : texts) {
    std::vector<EditOp> whole;
    std::string wholeError;
    const bool ok = ParseBatch(text, &whole, &wholeError);
    for (size_t n : {size_t{1}, size_t{2}, size_t{7}, size_t{4096}, text.size()}) {
      SCOPED_TRACE(text.substr(0, 20) + " in pieces of " + std::to_string(n));
      BatchParser p;
      EXPECT_EQ(FeedInPieces(text, n, &p), ok);
      EXPECT_EQ(p.error, wholeError);
      ASSERT_EQ(p.ops.size(), ok ? whole.size() : p.ops.size());
      for (size_t i = 0; ok && i < whole.size(); ++i) {
        EXPECT_EQ(p.ops[i].line, whole[i].line);
        EXPECT_EQ(p.ops[i].value, whole[i].value);
      }
    }
  }
}

// An endless input ends at its first line: a first field that outgrows every operation
// word without a tab is malformed before its line ends, and so is a line past the limit.
TEST(BatchParser, AnEndlessLineIsMalformedBeforeItEnds) {
  const struct {
    const char* name;
    std::string piece;  // fed again and again, never a line end
    std::string error;  // the error, or for "unknown operation" its start
  } cases[] = {
      {"zeros", std::string(4096, '\0'), "unknown operation"},
      {"a comment", "#" + std::string(4095, 'c'), "line 1: longer than 1 MiB"},
      {"a value", "set\tA\tk\t" + std::string(4087, 'v'), "line 1: longer than 1 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BatchParser p;
    int fed = 0;
    while (FeedBatch(&p, c.piece) && fed < 1000) ++fed;
    EXPECT_LT(fed, 1000) << "still reading";
    EXPECT_LE(p.pending.size(), kMaxBatchLine + 4096) << "the line is held whole";
    if (c.error.find("unknown") != std::string::npos) {
      EXPECT_EQ(p.error.rfind("line 1: unknown operation \"\\0\\0", 0), 0u) << p.error;
      EXPECT_NE(p.error.find("(cut at 64 bytes)"), std::string::npos) << p.error;
      EXPECT_EQ(fed, 0) << "known from the first piece";
    } else {
      EXPECT_EQ(p.error, c.error);
    }
    EXPECT_FALSE(EndBatch(&p));
  }
}

TEST(BatchParser, ABatchPastItsLimitIsRefused) {
  BatchParser p;
  // Blank lines, each just under the longest a line may be: nothing kept, and few lines to
  // parse (a sanitizer build runs this too).
  std::string comments((1 << 20) - 1, ' ');
  comments.push_back('\n');
  uint64_t fed = 0;
  while (FeedBatch(&p, comments)) fed += comments.size();
  EXPECT_EQ(fed, kMaxBatchBytes);
  EXPECT_EQ(p.error, "larger than 256 MiB");
  EXPECT_TRUE(p.ops.empty());
}

}  // namespace

}  // namespace profkit
