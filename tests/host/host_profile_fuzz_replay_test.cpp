// Runs the host profile reader's fuzz entry point (fuzz/host_profile_fuzz.cpp) over generated
// files in the ordinary build, so that the sanitizer build covers it in every test run:
// random profiles in both formats with random bytes overwritten, cut or inserted, and plain
// random bytes behind each magic.
#include <gtest/gtest.h>

#include <random>

#include "host/host_memory.h"
#include "host/host_profile_classic.h"
#include "host/host_profile_newer.h"
#include "support/bytes.h"

using namespace profkit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

HostProfileData RandomProfile(std::mt19937& rng) {
  HostProfileData data;
  const int apps = static_cast<int>(rng() % 4);
  for (int a = 0; a < apps; ++a) {
    HostProfileApp app{std::string(1 + rng() % 6, static_cast<char>('A' + a)), {}};
    const int keys = static_cast<int>(rng() % 4);
    for (int k = 0; k < keys; ++k) {
      app.keys.push_back({std::string(1 + rng() % 5, static_cast<char>('a' + k)),
                          Bytes(rng() % 12, static_cast<uint8_t>(rng()))});
    }
    data.apps.push_back(app);
  }
  return data;
}

void Mutate(Bytes& b, std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits && !b.empty(); ++e) {
    const size_t at = rng() % b.size();
    switch (rng() % 4) {
      case 0:
        b[at] = static_cast<uint8_t>(rng());
        break;
      case 1:  // a small number into a length or link field
        b[at] = static_cast<uint8_t>(rng() % 48);
        break;
      case 2:
        b.resize(at);
        break;
      default:
        b.insert(b.begin() + static_cast<ptrdiff_t>(at), static_cast<uint8_t>(rng()));
        break;
    }
  }
}

TEST(HostProfileFuzzReplay, GeneratedFilesKeepTheReadersContract) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 3000; ++round) {
    HostBlock file;
    HostProfileData data = RandomProfile(rng);
    ASSERT_EQ(HostProfileStatus::kOk,
              round % 2 ? EncodeNewerProfile(data, &file) : EncodeClassicProfile(data, &file));
    if (round % 5 != 0) Mutate(file, rng);
    EXPECT_EQ(0, LLVMFuzzerTestOneInput(file.data(), file.size()));
  }
  for (const Bytes& head : {HexBytes("DDCCBBAA"), HexBytes("FFFFFFFF 14000000")}) {
    for (int round = 0; round < 500; ++round) {
      Bytes file = head;
      for (size_t n = rng() % 64; n > 0; --n) file.push_back(static_cast<uint8_t>(rng() % 32));
      EXPECT_EQ(0, LLVMFuzzerTestOneInput(file.data(), file.size()));
    }
  }
}

}  // namespace
