// PRFLIFT over random client copies, against a plain model of what it must leave: every
// value of every key of every application with its drive references replaced, and every
// other byte of every value, every name and the order of both as they were. Values long and
// short, names long enough to make lists far longer than the first list buffers, bytes of
// any kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/host_profile.h"
#include "prflift/prflift.h"
#include "prflift_copies.h"

namespace profkit {

namespace {

struct ModelKey {
  std::string name;
  std::string value;
};
struct ModelApp {
  std::string name;
  std::vector<ModelKey> keys;
};
using Model = std::vector<ModelApp>;

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

  // Mostly short names; now and then one long enough that few of them fill a list area.
  std::string Name(std::set<std::string>* taken) {
    for (;;) {
      size_t length = Below(10) == 0 ? 300 + Below(2700) : 1 + Below(24);
      std::string name(length, 'a');
      for (auto& c : name) c = static_cast<char>(1 + Below(255));  // anything but NUL
      if (taken->insert(name).second) return name;
    }
  }

  // Drive references, near misses and plain bytes; lengths around the 6160-byte buffer too.
  std::string Value() {
    static const std::string kPieces[] = {"C:\\", "c:\\", "E:\\", "C:", ":\\", "\\",
                                          "C",    ":",    "D:\\", "x",  "",    "\xE4:\\"};
    uint32_t pick = Below(20);
    size_t length = pick == 0   ? 0
                    : pick < 3  ? 6150 + Below(20)
                    : pick == 3 ? 6161 + Below(20000)
                                : Below(80);
    std::string value;
    while (value.size() < length) {
      if (Below(4) == 0) {
        value += static_cast<char>(Below(256));
      } else {
        value += kPieces[Below(std::size(kPieces))];
      }
    }
    value.resize(length);
    return value;
  }

  Model Profile() {
    Model model;
    std::set<std::string> apps;
    uint32_t appCount = 1 + Below(Below(4) == 0 ? 40 : 8);
    for (uint32_t a = 0; a < appCount; ++a) {
      ModelApp app{Name(&apps), {}};
      std::set<std::string> keys;
      uint32_t keyCount = 1 + Below(Below(4) == 0 ? 40 : 8);
      for (uint32_t k = 0; k < keyCount; ++k) app.keys.push_back({Name(&keys), Value()});
      model.push_back(app);
    }
    return model;
  }

 private:
  std::mt19937 rng_;
};

// Every "X:\" inside the value whose X is previous, ASCII letters compared without regard
// to case, gets next (the code page of these runs has no double-byte characters). Found on the
// value as it was: a replaced byte never takes part in a later match.
std::string Rewritten(const std::string& value, char previous, char next) {
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  std::string out = value;
  for (size_t p = value.find(":\\", 1); p != std::string::npos; p = value.find(":\\", p + 1)) {
    if (fold(value[p - 1]) == fold(previous)) out[p - 1] = next;
  }
  return out;
}

Model Expected(Model model, char previous, char next) {
  for (auto& app : model) {
    for (auto& key : app.keys) key.value = Rewritten(key.value, previous, next);
  }
  return model;
}

void Write(const std::string& path, const Model& model, const char* level) {
  std::vector<CopyEntry> entries;
  for (const auto& app : model) {
    for (const auto& key : app.keys) entries.push_back({app.name, key.name, key.value});
  }
  WriteCopy(path, entries, level);
}

// The names of a list as the host gives it whole.
std::vector<std::string> Names(HostProfile profile, const char* app) {
  uint32_t size = 0;
  std::vector<std::string> names;
  if (!HostQueryProfileSize(profile, app, nullptr, &size)) return names;
  std::string list(size, '\0');
  uint32_t length = size;
  if (!HostQueryProfileData(profile, app, nullptr, list.data(), &length)) return names;
  for (size_t p = 0; p < length && list[p] != '\0'; p = list.find('\0', p) + 1) {
    names.push_back(list.c_str() + p);
  }
  return names;
}

Model Read(const std::string& path) {
  Model model;
  // Read as a host below the newer format, which writes back nothing it did not change.
  EnvGuard version("ZEL_VERSION", kClassicLevel);
  HostProfile profile = HostOpenProfile(kTestAnchor, path.c_str());
  EXPECT_NE(profile, 0u) << path;
  if (profile == 0) return model;
  for (const auto& app : Names(profile, nullptr)) {
    ModelApp read{app, {}};
    for (const auto& key : Names(profile, app.c_str())) {
      uint32_t size = 0;
      HostQueryProfileSize(profile, app.c_str(), key.c_str(), &size);
      std::string value(size, '\0');
      uint32_t length = size;
      HostQueryProfileData(profile, app.c_str(), key.c_str(), value.data(), &length);
      value.resize(length);
      read.keys.push_back({key, value});
    }
    model.push_back(read);
  }
  HostCloseProfile(profile);
  return model;
}

// Where the two models first differ, for the failure message; empty when they agree.
std::string FirstDifference(const Model& got, const Model& want) {
  if (got.size() != want.size()) {
    return "applications: " + std::to_string(got.size()) + " vs " + std::to_string(want.size());
  }
  for (size_t a = 0; a < got.size(); ++a) {
    if (got[a].name != want[a].name) return "application " + std::to_string(a) + " name";
    if (got[a].keys.size() != want[a].keys.size()) return "application " + std::to_string(a);
    for (size_t k = 0; k < got[a].keys.size(); ++k) {
      const auto& g = got[a].keys[k];
      const auto& w = want[a].keys[k];
      std::string where = "application " + std::to_string(a) + " key " + std::to_string(k);
      if (g.name != w.name) return where + " name";
      if (g.value != w.value) {
        return where + " value: " + std::to_string(g.value.size()) + " bytes vs " +
               std::to_string(w.value.size());
      }
    }
  }
  return "";
}

// The worker alone, on this thread: the window's part is the same for every run and is
// tested apart. It posts to no window here (there is none) and leaves its result in
// sPrflift_rc.
int RunWorker(const ClientDir& c, char previous, char next, const char* level) {
  EnvGuard version("ZEL_VERSION", level);
  PreviousBootDrive = previous;
  NewBootDrive = next;
  szClientPath = c.client + "/ZEL/";
  hab = kTestAnchor;
  prflift_hwnd = 0;
  sPrflift_rc = -1;
  prflift_main(nullptr);
  return sPrflift_rc;
}

TEST(PrfliftModelTest, RandomCopiesEndAsTheModelSays) {
  const char kPrevious[] = {'C', 'C', 'c', 'E'};
  const char kNext[] = {'D', 'd', 'C'};
  int roundsWithChanges = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    Generator gen(seed);
    // Every eighth round on a level with the converter (found on PATH), which turns both
    // copies classic; the others write the classic format back and run no converter.
    bool convert = seed % 8 == 0;
    EnvGuard path("PATH", PROFKIT_BIN_DIR);
    const char* level = convert ? kNewerLevel : kClassicLevel;
    ClientDir c;
    Model ini = gen.Profile();
    Model syini = gen.Profile();
    // The converter refuses a classic copy that needed no change (it is not written back):
    // with the converter the copies start in the newer format, without it in either.
    Write(c.ini, ini, convert || gen.Below(2) == 0 ? kNewerLevel : kClassicLevel);
    Write(c.syini, syini, convert || gen.Below(2) == 0 ? kNewerLevel : kClassicLevel);
    char previous = kPrevious[gen.Below(std::size(kPrevious))];
    char next = kNext[gen.Below(std::size(kNext))];

    ASSERT_EQ(RunWorker(c, previous, next, level), 0) << "seed " << seed;
    Model iniDone = Expected(ini, previous, next);
    Model syiniDone = Expected(syini, previous, next);
    EXPECT_EQ(FirstDifference(Read(c.ini), iniDone), "") << "seed " << seed;
    EXPECT_EQ(FirstDifference(Read(c.syini), syiniDone), "") << "seed " << seed;
    if (!FirstDifference(iniDone, ini).empty() || !FirstDifference(syiniDone, syini).empty()) {
      ++roundsWithChanges;
    }
    if (convert) {
      EXPECT_TRUE(IsClassicFormat(ReadBytes(c.ini))) << "seed " << seed;
      EXPECT_TRUE(IsClassicFormat(ReadBytes(c.syini))) << "seed " << seed;
    }
    EXPECT_EQ(c.Files(), (std::vector<std::string>{"ZELINI.20", "ZELSYINI.20"})) << seed;
  }
  // The rounds rewrote values, not only left them alone.
  EXPECT_GT(roundsWithChanges, 20);
}

}  // namespace

}  // namespace profkit
