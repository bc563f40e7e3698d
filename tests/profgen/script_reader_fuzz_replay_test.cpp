// Runs the script reader's fuzz entry point (fuzz/script_reader_fuzz.cpp) in the ordinary
// build, so that every test run, the sanitizer run included, holds its promises: every
// script of up to five pieces from the bytes that steer the reader (quote, NUL, letter,
// blank, both keywords), with and without the keyword in front; and the same pieces where
// the first block ends. The entry point aborts on any broken promise. (The model test
// covers long random scripts.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

const std::vector<std::string> kPieces = {
    "\"", std::string(1, '\0'), "a", " ", "REPLACEMODE", "STRINGTABLE",
};

void Run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

// Every sequence of up to depth pieces, each behind prefix, handed to the entry point.
void EverySequence(const std::string& prefix, size_t depth) {
  Run(prefix);
  if (depth == 0) return;
  for (const std::string& p : kPieces) EverySequence(prefix + p, depth - 1);
}

TEST(ScriptReaderFuzzReplay, ShortScriptsOfEveryShape) {
  EverySequence("", 5);
  EverySequence("STRINGTABLE\"", 3);
}

TEST(ScriptReaderFuzzReplay, PiecesWhereTheFirstBlockEnds) {
  for (size_t filler = 3985; filler <= 4001; ++filler) {
    EverySequence("STRINGTABLE" + std::string(filler - 11, ' '), 2);
    EverySequence("STRINGTABLE \"" + std::string(filler - 13, 'f'), 2);
  }
}

}  // namespace
