// The script reader against a plain model of the format over random scripts: the model
// holds the whole file in memory and the whole gap text of each field, so block reads,
// the end of input at block boundaries and the piecewise keyword search are all checked
// against the definition. Scripts are built from the pieces that matter (quotes, doubled
// quotes, both keywords and parts of them, NUL bytes, long gaps) and run past 8000 bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "profgen/script_model.h"
#include "profgen/script_reader.h"
#include "support/bytes.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

std::string RandomScript(std::mt19937& rng) {
  const char* const pieces[] = {"\"",   "\"\"",   "\"\"\"", "STRINGTABLE", "REPLACEMODE", "REPLACE",
                                "MODE", "STRING", ",",      " ",           "\n",          "a",
                                "xyz",  "\\",     ""};  // 14: a NUL, 15: a long gap
  std::uniform_int_distribution<int> piece(0, 15);
  std::uniform_int_distribution<int> longGap(300, 1200);
  std::string s(std::uniform_int_distribution<int>(0, 3988)(rng), 'h');  // text in front
  s += "STRINGTABLE";
  const size_t length = std::uniform_int_distribution<size_t>(0, 9000)(rng);
  while (s.size() < length) {
    const int p = piece(rng);
    if (p == 15) {
      s += std::string(static_cast<size_t>(longGap(rng)), '-');
    } else if (p == 14) {
      s += '\0';
    } else {
      s += pieces[p];
    }
  }
  return s;
}

TEST(ScriptReaderModelTest, RandomScriptsReadAsTheModelReadsThem) {
  TempDir dir;
  const std::string path = dir.File("s.rc");
  std::mt19937 rng(20261220);
  const size_t sizes[] = {1, 2, 4, 60, 80, 255, 1023};
  for (int round = 0; round < 300; ++round) {
    const std::string script = RandomScript(rng);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(script.size()) +
                 " bytes");
    ASSERT_TRUE(WriteFileBytes(path, Bytes(script.begin(), script.end())));
    ModelReader model{script, script.find("STRINGTABLE"), round % 2 == 1};
    ScriptReader().replaceMode = model.replaceMode;
    HostFile h = HOST_NO_FILE;
    ASSERT_TRUE(OpenScript(path.c_str(), &h));
    // Read until three fields have been read at the end of the input.
    int readsAtTheEnd = 0;
    for (int field = 0; readsAtTheEnd < 3; ++field) {
      const size_t size = sizes[rng() % std::size(sizes)];
      std::string buffer(size, '\x7f');
      ReadField(h, buffer.data(), size);
      const std::string want = model.Field(size);
      ASSERT_EQ(std::string(buffer.c_str()), want) << "field " << field;
      ASSERT_EQ(ScriptReader().replaceMode, model.replaceMode) << "field " << field;
      if (model.position >= script.size()) ++readsAtTheEnd;
    }
    EXPECT_EQ(HostClose(h), HOST_OK);
  }
}

}  // namespace

}  // namespace profkit
