// Runs the store's fuzz entry point (fuzz/store_ops_fuzz.cpp) over a few thousand
// generated files in the ordinary build, so that the sanitizer build covers it in every
// test run: random bytes, random bytes behind a plausible header, and sound profiles with
// random bytes, fields and links overwritten.
#include <random>

#include "tests/store/store_fixture.h"

using namespace profkit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

Bytes SoundProfile(std::mt19937& rng) {
  const std::string path = UniqueTempPath("replay_seed");
  Bytes b;
  {
    OpenStore s;
    EXPECT_TRUE(s.Open(path));
    Store().optionWord = 0;
    const char* apps[] = {"App", "Second", "X"};
    const char* keys[] = {"k", "key", "other", "z"};
    for (int i = 0; i < 12; ++i) {
      std::string v(rng() % 40, static_cast<char>('a' + i));
      WriteText(s.handle, apps[rng() % 3], keys[rng() % 4], v);
      if (rng() % 3 == 0) DeleteKey(s.handle, apps[rng() % 3], keys[rng() % 4]);
    }
    b = s.FileBytes();
  }
  Store().optionWord = SERVICE_OPTION_WRITE_THROUGH;
  return b;
}

void Mutate(Bytes& b, std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits && !b.empty(); ++e) {
    const size_t at = rng() % b.size();
    switch (rng() % 5) {
      case 0:  // one random byte
        b[at] = static_cast<uint8_t>(rng());
        break;
      case 1:  // a link to somewhere else in the file
      case 2:
        if (at + 4 <= b.size()) {
          const uint32_t target = static_cast<uint32_t>(rng() % (b.size() + 8));
          for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(target >> (8 * i));
        }
        break;
      case 3:  // truncate
        b.resize(at);
        break;
      default:  // a small length field
        if (at + 2 <= b.size()) b[at] = static_cast<uint8_t>(rng() % 64), b[at + 1] = 0;
        break;
    }
  }
}

TEST_F(StoreTest, FuzzEntryPointOverGeneratedFiles) {
  std::mt19937 rng(4866);
  int runs = 0;
  // Random bytes, with and without a header that looks right.
  for (int i = 0; i < 600; ++i, ++runs) {
    Bytes b(rng() % 400);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    if (i % 2 == 0 && b.size() >= 20) {
      ProfileHeader h;
      h.firstApp = static_cast<uint32_t>(20 + rng() % b.size());
      h.fileEnd = static_cast<uint32_t>(b.size());
      h.firstFree = rng() % 3 == 0 ? static_cast<uint32_t>(20 + rng() % b.size()) : 0;
      h.freeBytes = static_cast<uint32_t>(rng() % 100);
      EncodeProfileHeader(h, b.data());
    }
    LLVMFuzzerTestOneInput(b.data(), b.size());
  }
  // Sound profiles with a few edits each.
  for (int seed = 0; seed < 30; ++seed) {
    const Bytes sound = SoundProfile(rng);
    ASSERT_TRUE(CheckProfileBytes(sound.data(), sound.size()).sound());
    LLVMFuzzerTestOneInput(sound.data(), sound.size());
    for (int i = 0; i < 80; ++i, ++runs) {
      Bytes b = sound;
      Mutate(b, rng);
      LLVMFuzzerTestOneInput(b.data(), b.size());
    }
  }
  EXPECT_EQ(runs, 600 + 30 * 80);
  // The entry point restored the store's globals for the tests that follow.
  EXPECT_EQ(Store().current, nullptr);
  EXPECT_EQ(Store().optionWord, SERVICE_OPTION_WRITE_THROUGH);
}

}  // namespace
