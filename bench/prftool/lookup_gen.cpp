// Writes a profile in the newer record-tagged format with APPS applications of KEYS keys
// each (names "AppNNN" / "KeyNNN", text values of 8 to 80 bytes with their NUL), for the
// prftool benchmark, which converts it to the classic format with prfdown. Same arguments,
// same file.
//
//   prftool_bench_gen OUTPUT APPS KEYS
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

std::string Numbered(const char* prefix, unsigned n) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%03u", prefix, n);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: prftool_bench_gen OUTPUT APPS KEYS\n");
    return 64;
  }
  const unsigned apps = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
  const unsigned keys = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
  std::mt19937 rng(15);
  std::vector<uint8_t> b;
  Put32(b, 0xAABBCCDDu);
  for (unsigned a = 0; a < apps; ++a) {
    const std::string app = Numbered("App", a);
    b.insert(b.end(), {'A', 'P', 'P', 'N'});
    b.insert(b.end(), 12, 0);
    Put32(b, static_cast<uint32_t>(app.size()));
    b.insert(b.end(), app.begin(), app.end());
    b.push_back(0);
    for (unsigned k = 0; k < keys; ++k) {
      const std::string key = Numbered("Key", k);
      std::string value;
      for (size_t n = 8 + rng() % 73; value.size() < n;) value += "abcdefgh:\\. "[rng() % 12];
      value.push_back('\0');
      b.insert(b.end(), {'K', 'E', 'Y', 'V'});
      b.insert(b.end(), 8, 0);
      Put32(b, static_cast<uint32_t>(value.size()));
      Put32(b, 0);
      Put32(b, 0);
      Put32(b, static_cast<uint32_t>(key.size()));
      b.insert(b.end(), key.begin(), key.end());
      b.push_back(0);
      b.insert(b.end(), value.begin(), value.end());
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
