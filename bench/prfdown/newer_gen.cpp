// Writes a profile in the newer record-tagged format of about the given size, for the
// converter's benchmark: applications of 20 to 60 keys, names of 6 to 24 bytes, values of 0
// to 2000 bytes (some keys without value bytes). Same arguments, same file.
//
//   prfdown_bench_gen OUTPUT MEGABYTES
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::string Name(std::mt19937& rng, const char* prefix, uint32_t n) {
  std::string name = std::string(prefix) + std::to_string(n) + "_";
  size_t length = 6 + rng() % 19;
  while (name.size() < length) name += static_cast<char>('A' + rng() % 26);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: prfdown_bench_gen OUTPUT MEGABYTES\n");
    return 64;
  }
  size_t target = static_cast<size_t>(std::strtoul(argv[2], nullptr, 10)) << 20;
  std::mt19937 rng(32);
  std::vector<uint8_t> b;
  b.reserve(target + 4096);
  Put32(b, 0xAABBCCDDu);
  uint32_t apps = 0;
  while (b.size() < target) {
    std::string app = Name(rng, "App", apps++);
    b.insert(b.end(), {'A', 'P', 'P', 'N'});
    b.insert(b.end(), 12, 0);
    Put32(b, static_cast<uint32_t>(app.size()));
    b.insert(b.end(), app.begin(), app.end());
    b.push_back(0);
    uint32_t keys = 20 + rng() % 41;
    for (uint32_t k = 0; k < keys && b.size() < target; ++k) {
      std::string key = Name(rng, "Key", k);
      uint32_t length = rng() % 2001;
      bool noData = rng() % 16 == 0;
      b.insert(b.end(), {'K', 'E', 'Y', 'V'});
      b.insert(b.end(), 8, 0);
      Put32(b, length);
      Put32(b, noData ? 1 : 0);
      Put32(b, 0);
      Put32(b, static_cast<uint32_t>(key.size()));
      b.insert(b.end(), key.begin(), key.end());
      b.push_back(0);
      if (!noData) {
        for (uint32_t i = 0; i < length; ++i) b.push_back(static_cast<uint8_t>(' ' + rng() % 95));
      }
    }
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(b.data(), 1, b.size(), out) != b.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
