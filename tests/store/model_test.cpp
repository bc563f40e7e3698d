// Randomized model test: thousands of random writes and deletes with colliding names and
// values of 0 to 65535 bytes (so the file grows past the image), checked against a plain
// map. After every step the structural checker must find the file sound; periodically,
// and after reopening at the end, every list and value must equal the model's.
#include <map>
#include <random>

#include "tests/store/store_fixture.h"

namespace profkit {

namespace {

using Model = std::map<std::string, std::map<std::string, std::string>>;

class ModelTest : public StoreTest {
 protected:
  void ExpectEqualsModel(const Model& model, int step) {
    // Application order is creation order in the file, the map is sorted: compare as sets.
    char apps[65535];
    uint16_t size = sizeof apps;
    ASSERT_TRUE(ListAppNames(s.handle, apps, &size)) << "step " << step;
    std::vector<std::string> names = SplitList(apps, size);
    std::sort(names.begin(), names.end());
    // Empty names (stored length 1) are never listed.
    std::vector<std::string> want;
    for (const auto& [app, keys] : model) {
      if (!app.empty()) want.push_back(app);
    }
    ASSERT_EQ(names, want) << "step " << step;
    for (const auto& [app, keys] : model) {
      char buf[65535];
      uint16_t ks = sizeof buf;
      ASSERT_TRUE(ListKeyNames(s.handle, app.c_str(), buf, &ks)) << "step " << step;
      std::vector<std::string> got = SplitList(buf, ks);
      std::sort(got.begin(), got.end());
      std::vector<std::string> wantKeys;
      for (const auto& [key, value] : keys) {
        if (!key.empty()) wantKeys.push_back(key);
      }
      ASSERT_EQ(got, wantKeys) << "step " << step << " app " << app;
      for (const auto& [key, value] : keys) {
        ASSERT_EQ(ReadText(s.handle, app.c_str(), key.c_str()), value)
            << "step " << step << " " << app << "/" << key;
      }
    }
  }
  OpenStore s;
};

TEST_F(ModelTest, RandomWritesAndDeletesMatchAMap) {
  ASSERT_TRUE(s.Open(Path("model")));
  // Write-through off, as for filling a new profile: the run measures logic, not the disk.
  Store().optionWord = 0;
  std::mt19937 rng(20261220);
  auto pick = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  // Few names, so that writes and deletes keep hitting the same records; names differing
  // only in case, and an empty name, collide in length and bytes but must stay apart.
  const std::vector<std::string> apps = {"App", "app", "APP", "Second", "", "X"};
  const std::vector<std::string> keys = {"k", "K", "key", "Key", "long_key_name", "", "v2"};
  Model model;
  uint32_t largestFile = 0;
  const int kSteps = 3000;
  for (int step = 0; step < kSteps; ++step) {
    const std::string& app = apps[pick(apps.size())];
    const std::string& key = keys[pick(keys.size())];
    const uint32_t what = pick(100);
    if (what < 60) {
      // Mostly small values; now and then one near the 16-bit limit.
      uint32_t length = pick(100) < 3 ? 60000 + pick(5536) : pick(300);
      std::string value(length, '\0');
      for (auto& ch : value) ch = static_cast<char>(rng());
      ASSERT_TRUE(WriteText(s.handle, app.c_str(), key.c_str(), value)) << "step " << step;
      model[app][key] = value;
    } else if (what < 92) {
      const bool present = model.count(app) && model[app].count(key);
      const bool appPresent = model.count(app) != 0;
      const bool ok = DeleteKey(s.handle, app.c_str(), key.c_str());
      ASSERT_EQ(ok, present) << "step " << step;
      if (!present) {
        ASSERT_EQ(Store().statusWord, appPresent ? PRF_NOT_FOUND : PRF_OK) << "step " << step;
      } else {
        model[app].erase(key);
        if (model[app].empty()) model.erase(app);
      }
    } else {
      const bool present = model.count(app) != 0;
      ASSERT_EQ(DeleteApp(s.handle, app.c_str()), present) << "step " << step;
      model.erase(app);
    }
    Bytes file = s.FileBytes();
    largestFile = std::max<uint32_t>(largestFile, static_cast<uint32_t>(file.size()));
    CheckReport r = CheckProfileBytes(file.data(), file.size());
    ASSERT_TRUE(r.sound()) << "step " << step << ": at " << r.problems[0].offset << ": "
                           << r.problems[0].message;
    ASSERT_EQ(r.unownedBytes, 0u) << "step " << step << ": the store loses no bytes";
    ASSERT_TRUE(s.ImageMatchesFile()) << "step " << step;
    if (step % 250 == 0) ExpectEqualsModel(model, step);
  }
  EXPECT_GT(largestFile, 65535u) << "the run never took the file past the image";
  ASSERT_TRUE(s.Reopen());
  ExpectEqualsModel(model, kSteps);
}

}  // namespace

}  // namespace profkit
