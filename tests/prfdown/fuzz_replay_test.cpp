// Runs the converter's fuzz entry point (fuzz/prfdown_convert_fuzz.cpp) over a few thousand
// generated inputs in the ordinary build, so that every test run, the sanitizer run
// included, holds its promises: sound profiles of random applications, keys and values,
// the same with bytes, lengths and tags overwritten, cut or grown, and plain random bytes
// behind the magic. The entry point aborts on any broken promise.
#include <gtest/gtest.h>

#include <random>

#include "newer_input.h"

using namespace profkit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

Bytes RandomBytes(std::mt19937& rng, size_t count) {
  Bytes b(count);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

Bytes SoundInput(std::mt19937& rng) {
  NewerInput in;
  const int apps = static_cast<int>(rng() % 5);
  for (int a = 0; a < apps; ++a) {
    // Names of any bytes but NUL, double-byte lead bytes included.
    Bytes name = RandomBytes(rng, rng() % 10);
    for (auto& x : name) x = x == 0 ? 'n' : x;
    in.App(name, rng() % 8 == 0 ? static_cast<uint8_t>(rng()) : 0);
    const int keys = static_cast<int>(rng() % 6);
    for (int k = 0; k < keys; ++k) {
      std::string key = "k" + std::to_string(rng() % 100);
      if (rng() % 5 == 0) {
        in.KeyNoData(key, static_cast<uint32_t>(rng()), 1 + rng() % 3);
      } else {
        in.Key(Text(key), RandomBytes(rng, rng() % 50));
      }
    }
  }
  return in.bytes;
}

void Mutate(std::mt19937& rng, Bytes& b) {
  static const uint32_t kEdges[] = {0,       1,          0xFFFE,     0xFFFF,
                                    0x10000, 0x4E505041, 0x5659454B, 0xFFFFFFFF};
  const int edits = 1 + static_cast<int>(rng() % 3);
  for (int e = 0; e < edits && !b.empty(); ++e) {
    const size_t at = rng() % b.size();
    switch (rng() % 4) {
      case 0:
        b[at] = static_cast<uint8_t>(rng());
        break;
      case 1:
        b.resize(at);
        break;
      case 2:
        b.insert(b.begin() + static_cast<long>(at), static_cast<uint8_t>(rng()));
        break;
      default: {
        uint32_t v = kEdges[rng() % 8];
        for (size_t i = 0; i < 4 && at + i < b.size(); ++i)
          b[at + i] = static_cast<uint8_t>(v >> 8 * i);
        break;
      }
    }
  }
}

TEST(ConvertFuzzReplay, GeneratedInputsKeepEveryPromise) {
  std::mt19937 rng(2516);
  for (int i = 0; i < 3000; ++i) {
    Bytes in = SoundInput(rng);
    if (i % 3 != 0) Mutate(rng, in);
    if (i % 17 == 0) {
      in = NewerInput{}.bytes;
      Bytes tail = RandomBytes(rng, rng() % 80);
      in.insert(in.end(), tail.begin(), tail.end());
    }
    LLVMFuzzerTestOneInput(in.data(), in.size());
  }
  SUCCEED() << "the entry point aborts on a broken promise";
}

}  // namespace
