#include "prftool/profile_merge.h"

#include <map>
#include <utility>

namespace {

using Key = std::pair<std::string, std::string>;

std::map<Key, std::string> Values(const ProfileContents& contents) {
  std::map<Key, std::string> values;
  for (const ProfileApp& app : contents) {
    for (const ProfileKey& key : app.keys) values.emplace(Key{app.name, key.name}, key.value);
  }
  return values;
}

std::optional<std::string> Find(const std::map<Key, std::string>& values, const Key& key) {
  const auto it = values.find(key);
  return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
}

ProfileApp* FindApp(ProfileContents* contents, const std::string& name) {
  for (ProfileApp& app : *contents) {
    if (app.name == name) return &app;
  }
  return nullptr;
}

}  // namespace

MergeResult MergeContents(const ProfileContents& base, const ProfileContents& ours,
                          const ProfileContents& theirs) {
  const std::map<Key, std::string> b = Values(base), o = Values(ours), t = Values(theirs);
  MergeResult result;
  // Every key in THEIRS's order, then the ones only OURS has in its order.
  std::vector<Key> order;
  std::map<Key, bool> seen;
  for (const ProfileContents* side : {&theirs, &ours}) {
    for (const ProfileApp& app : *side) {
      for (const ProfileKey& key : app.keys) {
        const Key k{app.name, key.name};
        if (!seen.emplace(k, true).second) continue;
        order.push_back(k);
      }
    }
  }
  for (const Key& k : order) {
    const std::optional<std::string> vb = Find(b, k), vo = Find(o, k), vt = Find(t, k);
    std::optional<std::string> kept;
    if (vo == vt || vt == vb) {
      kept = vo;
    } else if (vo == vb) {
      kept = vt;
      ++result.taken;
    } else {
      kept = vo;
      result.conflicts.push_back({k.first, k.second, vb, vo, vt});
    }
    if (!kept) continue;
    ProfileApp* app = FindApp(&result.merged, k.first);
    if (app == nullptr) {
      result.merged.push_back({k.first, {}});
      app = &result.merged.back();
    }
    app->keys.push_back({k.second, *kept});
  }
  return result;
}
