// The script reader: fields between quotes with doubled quotes, the start at STRINGTABLE,
// the replace-mode keywords in the gaps, the end of input at and across block boundaries,
// fields cut to their buffers; and FindText.
#include "profgen/script_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/host_fault.h"
#include "profgen/phase_end.h"
#include "support/bytes.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

struct Read {
  size_t size;       // buffer size passed to ReadField
  std::string want;  // the field read
  bool replaceMode;  // the mode right after the read
};

struct ReaderCase {
  const char* name;
  std::string script;
  std::vector<Read> reads;
  bool startMode = false;  // the replace mode before OpenScript
};

const std::string k70(70, 'x');

const ReaderCase kCases[] = {
    {"keyword_is_the_first_byte", "STRINGTABLE \"a\" \"b\"", {{60, "a", false}, {60, "b", false}}},
    {"text_before_the_keyword_is_skipped",
     "\"skipped\" comment\nSTRINGTABLE\nBEGIN\n\"a\",\"b\"\n",
     {{60, "a", false}, {60, "b", false}, {60, "", false}}},
    {"doubled_quote_is_one_quote", "STRINGTABLE \"a\"\"b\"", {{60, "a\"b", false}}},
    {"quotes_alone_inside",
     "STRINGTABLE \"\"\"\"\"\" \"z\"",
     {{60, "\"\"", false}, {60, "z", false}}},
    {"two_quotes_and_a_comma_are_an_empty_field",
     "STRINGTABLE \"\",\"b\"",
     {{60, "", false}, {60, "b", false}}},
    {"character_after_the_closing_quote_goes_with_the_field",
     "STRINGTABLE \"a\"x\"b\"\n",
     {{60, "a", false}, {60, "b", false}, {60, "", false}}},
    {"no_other_escapes_and_fields_span_lines",
     "STRINGTABLE \"C:\\ZEL\\a, b\r\nc\" ",
     {{60, "C:\\ZEL\\a, b\r\nc", false}}},
    {"replacemode_in_a_gap_turns_it_on",
     "STRINGTABLE \"a\" /* REPLACEMODE */ \"b\" \"c\"",
     {{60, "a", false}, {60, "b", true}, {60, "c", true}}},
    {"replacemode_inside_a_field_does_nothing",
     "STRINGTABLE \"REPLACEMODE\" \"b\"",
     {{60, "REPLACEMODE", false}, {60, "b", false}}},
    {"keyword_inside_another_word_counts",
     "STRINGTABLE \"a\" xREPLACEMODEx \"b\"",
     {{60, "a", false}, {60, "b", true}}},
    {"keywords_are_case_sensitive",
     "STRINGTABLE \"a\" replacemode \"b\"",
     {{60, "a", false}, {60, "b", false}}},
    {"both_in_one_gap_leave_it_on_then_stringtable_turns_it_off",
     "STRINGTABLE \"a\" REPLACEMODE STRINGTABLE \"b\" STRINGTABLE \"c\"",
     {{60, "a", false}, {60, "b", true}, {60, "c", false}}},
    {"first_gap_holding_both_starts_on", "STRINGTABLE REPLACEMODE \"a\"", {{60, "a", true}}},
    {"every_script_starts_off", "STRINGTABLE \"a\"", {{60, "a", false}}, true},
    {"mode_set_only_when_a_field_opens",
     "STRINGTABLE \"a\" REPLACEMODE",
     {{60, "a", false}, {60, "", false}}},
    {"field_cut_to_its_buffer_and_next_one_read",
     "STRINGTABLE \"" + k70 + "\" \"next\"",
     {{60, std::string(59, 'x'), false}, {60, "next", false}}},
    {"doubled_quote_counts_as_one_stored_character",
     "STRINGTABLE \"ab\"\"cd\" \"e\"",
     {{4, "ab\"", false}, {4, "e", false}}},
    {"size_one_stores_only_the_nul",
     "STRINGTABLE \"abc\" \"d\"",
     {{1, "", false}, {60, "d", false}}},
    {"zero_byte_between_fields_is_an_empty_field",
     std::string("STRINGTABLE \"a\" \0 \"b\"", 21),
     {{60, "a", false}, {60, "", false}, {60, "b", false}}},
    // The rest of the field is gap text, so its closing quote opens the next field.
    {"zero_byte_inside_a_field_ends_it",
     std::string("STRINGTABLE \"a\0b\" \"c\"", 22),
     {{60, "a", false}, {60, " ", false}, {60, "", false}}},
    {"end_of_file_inside_a_field", "STRINGTABLE \"abc", {{60, "abc", false}, {60, "", false}}},
    {"end_of_file_right_after_a_closing_quote",
     "STRINGTABLE \"abc\"",
     {{60, "abc", false}, {60, "", false}, {60, "", false}}},
    {"keyword_alone", "STRINGTABLE", {{60, "", false}, {10, "", false}}},
};

class ScriptReaderTest : public ::testing::TestWithParam<ReaderCase> {
 protected:
  TempDir dir;
};

void ExpectReads(HostFile h, const std::vector<Read>& reads) {
  for (size_t i = 0; i < reads.size(); ++i) {
    std::string buffer(reads[i].size + 8, '\x7f');
    ReadField(h, buffer.data(), reads[i].size);
    EXPECT_EQ(std::string(buffer.c_str()), reads[i].want) << "read " << i;
    EXPECT_EQ(ScriptReader().replaceMode, reads[i].replaceMode) << "read " << i;
    EXPECT_EQ(buffer[reads[i].size], '\x7f') << "read " << i << " wrote past its buffer";
  }
}

TEST_P(ScriptReaderTest, Fields) {
  const ReaderCase& c = GetParam();
  const std::string path = dir.File("s.rc");
  ASSERT_TRUE(WriteFileBytes(path, Bytes(c.script.begin(), c.script.end())));
  ScriptReader().replaceMode = c.startMode;
  HostFile h = HOST_NO_FILE;
  ASSERT_TRUE(OpenScript(path.c_str(), &h));
  EXPECT_EQ(ScriptReader().replaceMode, c.startMode);  // OpenScript leaves the mode alone
  ExpectReads(h, c.reads);
  EXPECT_EQ(HostClose(h), HOST_OK);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptReaderTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Scripts around the block size: the end of input after a short block, after a full block
// whose next read finds nothing, and fields or keywords that cross from one block into the
// next.
class ScriptBlockTest : public ::testing::Test {
 protected:
  TempDir dir;

  // "STRINGTABLE " then a field of filler 'f' up to total bytes with its closing quote.
  std::string OneField(size_t total) const {
    std::string s = "STRINGTABLE \"";
    s += std::string(total - s.size() - 1, 'f');
    return s + "\"";
  }
  HostFile Open(const std::string& script) {
    const std::string path = dir.File("s.rc");
    EXPECT_TRUE(WriteFileBytes(path, Bytes(script.begin(), script.end())));
    HostFile h = HOST_NO_FILE;
    EXPECT_TRUE(OpenScript(path.c_str(), &h));
    return h;
  }
};

TEST_F(ScriptBlockTest, EndsCleanlyAroundTheBlockSize) {
  for (size_t total : {3999u, 4000u, 4001u, 7999u, 8000u, 8001u}) {
    SCOPED_TRACE(total);
    const std::string script = OneField(total);
    HostFile h = Open(script);
    std::string field(5000, '\0');
    ReadField(h, field.data(), field.size());
    EXPECT_EQ(std::string(field.c_str()).size(), std::min<size_t>(total - 14, field.size() - 1));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(NextScriptChar(h), 0) << i;
      EXPECT_TRUE(ScriptReader().endOfInput);
    }
    ReadField(h, field.data(), field.size());
    EXPECT_STREQ(field.c_str(), "");
    EXPECT_EQ(HostClose(h), HOST_OK);
  }
}

TEST_F(ScriptBlockTest, EveryByteIsHandedOutOnceAcrossBlocks) {
  std::string script = "STRINGTABLE";
  for (size_t i = 0; script.size() < 9001; ++i) script += static_cast<char>('a' + i % 26);
  HostFile h = Open("xyz" + script);
  std::string got;
  for (uint8_t c; (c = NextScriptChar(h)) != 0;) got += static_cast<char>(c);
  EXPECT_EQ(got, script);
  EXPECT_EQ(HostClose(h), HOST_OK);
}

// A read that comes back short is not the end of the file: the reader asks again until the
// block is full. A read that fails ends the input where it failed.
TEST_F(ScriptBlockTest, ShortReadsAreRetriedAndAFailedReadEndsTheInput) {
  std::string script = "STRINGTABLE";
  for (size_t i = 0; script.size() < 9001; ++i) script += static_cast<char>('a' + i % 26);
  const std::string path = dir.File("s.rc");
  ASSERT_TRUE(WriteFileBytes(path, Bytes(script.begin(), script.end())));
  auto readAll = [&](HostFaultKind kind, uint32_t nth) {
    HostFaultReset();
    HostFaultArm(HostFaultOp::kRead, nth, kind);
    HostFile h = HOST_NO_FILE;
    std::string got;
    if (OpenScript(path.c_str(), &h)) {
      for (uint8_t c; (c = NextScriptChar(h)) != 0;) got += static_cast<char>(c);
      EXPECT_EQ(HostClose(h), HOST_OK);
    }
    EXPECT_TRUE(HostFaultFired());
    HostFaultReset();
    return got;
  };
  // Compared by size and then whole, so that a failure does not print 9000 bytes twice.
  auto expectRead = [&](const std::string& got, const std::string& want) {
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
  };
  for (uint32_t nth : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(nth);
    expectRead(readAll(HostFaultKind::kShort, nth), script);
  }
  // The first block read whole; the read of the second fails.
  expectRead(readAll(HostFaultKind::kFail, 2), script.substr(0, 4000));
  expectRead(readAll(HostFaultKind::kFail, 1), "");  // nothing read: not ready
}

TEST_F(ScriptBlockTest, FieldAndKeywordAcrossTheBlockBoundary) {
  // The second field crosses byte 4000; the keyword in front of the third crosses 8000.
  std::string script = "STRINGTABLE \"a\"";
  script += std::string(3995 - script.size(), ' ') + "\"0123456789\"";
  script += std::string(7995 - script.size(), '-') + "REPLACEMODE\"c\"";
  HostFile h = Open(script);
  ExpectReads(h, {{60, "a", false}, {60, "0123456789", false}, {60, "c", true}});
  EXPECT_EQ(HostClose(h), HOST_OK);
}

TEST_F(ScriptBlockTest, KeywordFoundAnywhereInALongGap) {
  // A comment of several thousand bytes between two fields, the keyword at its very end.
  std::string script = "STRINGTABLE \"a\"" + std::string(5000, '-') + "REPLACEMODE\"b\"";
  HostFile h = Open(script);
  ExpectReads(h, {{60, "a", false}, {60, "b", true}});
  EXPECT_EQ(HostClose(h), HOST_OK);
  // And a keyword that straddles two of the pieces the gap is searched in.
  for (size_t pad = 780; pad < 820; ++pad) {
    SCOPED_TRACE(pad);
    h = Open("STRINGTABLE \"a\"" + std::string(pad, '-') + "REPLACEMODE \"b\"");
    ExpectReads(h, {{60, "a", false}, {60, "b", true}});
    EXPECT_EQ(HostClose(h), HOST_OK);
  }
}

size_t OpenDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(OpenScriptTest, MissingOrEmptyFileIsNotReady) {
  TempDir dir;
  const size_t descriptors = OpenDescriptors();
  HostFile h = 77;
  EXPECT_FALSE(OpenScript(dir.File("none.rc").c_str(), &h));
  EXPECT_EQ(h, 77u);
  ASSERT_TRUE(WriteFileBytes(dir.File("empty.rc"), {}));
  EXPECT_FALSE(OpenScript(dir.File("empty.rc").c_str(), &h));
  EXPECT_TRUE(ScriptReader().endOfInput);
  EXPECT_EQ(h, 77u);
  EXPECT_FALSE(OpenScript(dir.path.c_str(), &h));  // a directory reads nothing
  EXPECT_EQ(OpenDescriptors(), descriptors);       // and nothing is left open
}

TEST(OpenScriptDeathTest, KeywordMissingFromTheFirstBlockEndsWithMessage1) {
  TempDir dir;
  const struct {
    const char* name;
    std::string script;
  } cases[] = {
      {"no_keyword", "\"a\" \"b\""},
      {"lower_case", "stringtable \"a\""},
      {"after_the_first_block", std::string(4000, ' ') + "STRINGTABLE \"a\""},
      {"straddles_the_first_block", std::string(3995, ' ') + "STRINGTABLE \"a\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".rc");
    ASSERT_TRUE(WriteFileBytes(path, Bytes(c.script.begin(), c.script.end())));
    EXPECT_EXIT(
        {
          HostFile h = HOST_NO_FILE;
          if (!OpenScript(path.c_str(), &h)) EndLikeMain(ScriptReader().ended);
        },
        ::testing::ExitedWithCode(1), "");
  }
  // The last place the keyword may stand: ending at byte 4000.
  const std::string path = dir.File("last.rc");
  const std::string script = std::string(3989, ' ') + "STRINGTABLE\"a\"";
  ASSERT_TRUE(WriteFileBytes(path, Bytes(script.begin(), script.end())));
  HostFile h = HOST_NO_FILE;
  ASSERT_TRUE(OpenScript(path.c_str(), &h));
  char field[8];
  ReadField(h, field, sizeof field);
  EXPECT_STREQ(field, "a");
  EXPECT_EQ(HostClose(h), HOST_OK);
}

TEST(FindTextTest, FirstWholeOccurrenceInsideTheRange) {
  const struct {
    std::string range;
    const char* text;
    ptrdiff_t want;
  } cases[] = {
      {"STRINGTABLE", "STRINGTABLE", 0},
      {"xxSTRINGTABLE", "STRINGTABLE", 2},
      {"xxSTRINGTABL", "STRINGTABLE", -1},  // runs past the range's end
      {"", "A", -1},
      {"ABAB", "AB", 0},
      {"xABAB", "BA", 2},
      {std::string("a\0b", 3), "b", 2},  // NULs in the range are ordinary bytes
      {"abc", "abcd", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    EXPECT_EQ(FindText(reinterpret_cast<const uint8_t*>(c.range.data()), c.range.size(), c.text),
              c.want);
  }
}

}  // namespace

}  // namespace profkit
