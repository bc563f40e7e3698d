// prftool repair over random mutations of random profiles, in process: it never crashes
// (the sanitizer run makes that strict) and never hangs (the ctest TIMEOUT), its output
// always passes check, and
//   - when the mutated file is damaged, every key that dump read before the mutation is
//     recovered under its application with its value, unless the mutation touched its key
//     record, name or value, the record or name of its application, or one of the links
//     that lead to it (the application's first-key link, the next-key link of each key
//     before it in the chain). Those links are the only place that says whose a key is:
//     behind a cut one the key is found by its layout, but when several chains were cut it
//     can belong to any of them, and repair reports it lost rather than guess. (The table
//     of planted damages covers the keys found by layout.)
//   - when the mutated file is still sound, the output holds exactly what dump reads of it,
//     less what the engine cannot store (an application without keys, a name with a NUL).
// Profiles come both from the plain sequential layout and from the engine after deletes,
// whose records lie wherever the allocator put them. Each seed of the table is a run of
// 400 mutations; the files go to memory-backed storage where there is one, since every
// engine commit syncs.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "access/file_bytes.h"
#include "access/profile_walk.h"
#include "access/text_escape.h"
#include "format/classic_records.h"
#include "prftool/cli/command_line.h"
#include "prftool/views/dump_format.h"
#include "profile/store/store_check.h"
#include "profile_image.h"
#include "run_tool.h"

namespace profkit {

namespace {

// One key of the original with the bytes it depends on.
struct Item {
  std::string app, key, value;
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // [start, end)
};

std::vector<Item> ItemsOf(const std::string& b) {
  std::vector<Item> items;
  const auto* p = reinterpret_cast<const uint8_t*>(b.data());
  for (uint32_t a = DecodeProfileHeader(p).firstApp; a != 0;) {
    const AppRecord app = DecodeAppRecord(p + a);
    const std::string appName = b.substr(app.nameOffset, app.nameLength - 1u);
    std::vector<std::pair<uint32_t, uint32_t>> path = {{a + 4, a + 8}};  // firstKey
    for (uint32_t k = app.firstKey; k != 0;) {
      const KeyRecord key = DecodeKeyRecord(p + k);
      Item item{appName,
                b.substr(key.nameOffset, key.nameLength - 1u),
                b.substr(key.dataOffset, key.dataLength),
                {}};
      item.ranges = {{a, a + APP_RECORD_SIZE},
                     {app.nameOffset, app.nameOffset + app.nameLength},
                     {k, k + KEY_RECORD_SIZE},
                     {key.nameOffset, key.nameOffset + key.nameLength},
                     {key.dataOffset, key.dataOffset + key.dataLength}};
      item.ranges.insert(item.ranges.end(), path.begin(), path.end());
      items.push_back(item);
      path.push_back({k, k + 4});  // nextKey
      k = key.nextKey;
    }
    a = app.nextApp;
  }
  return items;
}

// Names that differ in two bytes, so that no one-byte mutation makes two of them equal.
std::string Name(const char* stem, int i) {
  return std::string(stem) + static_cast<char>('a' + i) + static_cast<char>('a' + i);
}

std::string RandomValue(std::mt19937& rng) {
  std::string v(rng() % 12, '\0');
  for (char& c : v) c = static_cast<char>('A' + rng() % 26);
  if (rng() % 3 != 0) v.push_back('\0');
  if (v.empty()) v = "x";
  return v;
}

int RunInProcess(const std::vector<std::string>& args, std::string* out) {
  std::istringstream in;
  std::ostringstream o;
  std::ostringstream e;
  const int status = RunPrftool(args, {&in, &o, &e});
  *out = o.str() + e.str();
  return status;
}

// A random profile: the sequential layout, or the engine's after random sets and deletes.
std::string RandomProfile(std::mt19937& rng, const TempDir& dir, int n) {
  const int apps = 1 + static_cast<int>(rng() % 5);
  if (rng() % 2 == 0) {
    ProfileContents contents;
    for (int a = 0; a < apps; ++a) {
      ProfileApp app{Name("App", a), {}};
      const int keys = 1 + static_cast<int>(rng() % 5);
      for (int k = 0; k < keys; ++k) app.keys.push_back({Name("key", k), RandomValue(rng)});
      contents.push_back(app);
    }
    ProfileImage image = BuildImage(contents);
    if (rng() % 2 == 0) AddFreeBlock(&image, 1 + rng() % 20);
    return image.bytes;
  }
  std::string ops;
  for (int i = 0; i < 30; ++i) {
    const std::string app = Name("App", static_cast<int>(rng() % apps));
    const std::string key = Name("key", static_cast<int>(rng() % 5));
    if (rng() % 4 == 0) {
      ops += "delkey\t" + app + "\t" + key + "\n";
    } else {
      ops += "data\t" + app + "\t" + key + "\t" + HexEncode(RandomValue(rng)) + "\n";
    }
  }
  const std::string file = dir.File("engine" + std::to_string(n) + ".ini");
  WriteFile(dir.File("ops"), ops);
  std::string said;
  RunInProcess({"apply", file, dir.File("ops")}, &said);
  return ReadFile(file);
}

// A TempDir under /dev/shm when it is there (and TMPDIR is not set), else the usual one.
struct MemoryTempDir {
  MemoryTempDir() {
    if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm")) {
      setenv("TMPDIR", "/dev/shm", 1);
      dir.emplace();
      unsetenv("TMPDIR");
    } else {
      dir.emplace();
    }
  }
  std::optional<TempDir> dir;
};

void RunSeed(uint32_t seed) {
  std::mt19937 rng(seed);
  MemoryTempDir memory;
  const TempDir& dir = *memory.dir;
  int damagedRuns = 0;
  for (int n = 0; n < 400; ++n) {
    const std::string original = RandomProfile(rng, dir, n);
    ASSERT_GE(original.size(), 20u);
    const std::vector<Item> items = ItemsOf(original);

    std::string bytes = original;
    uint32_t from = 0;
    uint32_t to = 0;
    switch (rng() % 4) {
      case 0:  // one byte
        from = static_cast<uint32_t>(rng() % bytes.size());
        to = from + 1;
        bytes[from] = static_cast<char>(rng());
        break;
      case 1:  // a torn write: a run of zeros or noise
      {
        from = static_cast<uint32_t>(rng() % bytes.size());
        to = std::min<uint32_t>(static_cast<uint32_t>(bytes.size()), from + 1 + rng() % 24);
        const bool zeros = rng() % 2 == 0;
        for (uint32_t i = from; i < to; ++i) bytes[i] = zeros ? '\0' : static_cast<char>(rng());
        break;
      }
      case 2:  // truncated
        from = 20 + static_cast<uint32_t>(rng() % (bytes.size() - 19));
        to = static_cast<uint32_t>(bytes.size());
        bytes.resize(from);
        break;
      default:  // a link pointed at another offset of the file
        from = 4 + 4 * static_cast<uint32_t>(rng() % ((bytes.size() - 4) / 4));
        to = from + 4;
        SetU32(&bytes, from, static_cast<uint32_t>(rng() % (original.size() + 8)));
        break;
    }
    const std::string in = dir.File("in" + std::to_string(n) + ".ini");
    const std::string out = dir.File("out" + std::to_string(n) + ".ini");
    WriteFile(in, bytes);
    std::string said;
    const int status = RunInProcess({"repair", in, "-o", out}, &said);
    SCOPED_TRACE("run " + std::to_string(n) + ", mutated [" + std::to_string(from) + ", " +
                 std::to_string(to) + "): " + said);
    ASSERT_TRUE(status == 0 || status == 1 || status == 2);
    ProfileContents back;
    if (status != 2) {
      const std::string written = ReadFile(out);
      ASSERT_TRUE(
          CheckProfileBytes(reinterpret_cast<const uint8_t*>(written.data()), written.size())
              .sound());
      ASSERT_TRUE(ReadProfileContents(written, &back).ok());
    }
    const bool damaged =
        !CheckProfileBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).sound();
    if (!damaged) {
      ProfileContents now;
      ASSERT_TRUE(ReadProfileContents(bytes, &now).ok());
      ProfileContents storable;
      for (const ProfileApp& a : now) {
        if (a.name.find('\0') != std::string::npos) continue;
        ProfileApp kept{a.name, {}};
        for (const ProfileKey& k : a.keys) {
          if (k.name.find('\0') == std::string::npos) kept.keys.push_back(k);
        }
        if (!kept.keys.empty()) storable.push_back(kept);
      }
      EXPECT_EQ(FormatDumpText(back), FormatDumpText(storable));
      continue;
    }
    ++damagedRuns;
    for (const Item& item : items) {
      bool touched = false;
      for (const auto& [start, end] : item.ranges) touched = touched || (start < to && from < end);
      if (touched) continue;
      std::string value;
      EXPECT_TRUE(FindValue(back, item.app, item.key, &value) && value == item.value)
          << item.app << "/" << item.key << " not recovered";
    }
  }
  EXPECT_GT(damagedRuns, 100);  // the mutations do damage most files
}

TEST(RepairProperty, RandomMutationsOfRandomProfiles) {
  // Seeds 19 to 38 each once found a fault (an application found by layout only beside its
  // name, a free-list link onto records, a link 4 bytes off a record, chains that meet).
  const std::vector<uint32_t> seeds = {20261220, 0, 1, 2, 3, 4, 19, 22, 26, 29, 30, 38};
  for (const uint32_t seed : seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RunSeed(seed);
    if (HasFatalFailure()) return;
  }
}

}  // namespace

}  // namespace profkit
