// The three-way merge of contents (profile_merge.h): a table of BASE/OURS/THEIRS triples,
// and the two properties every merge keeps: merge(BASE, X, X) is X and merge(BASE, BASE,
// THEIRS) is THEIRS, over random contents.
#include "prftool/profile_merge.h"

#include <gtest/gtest.h>

#include <random>

namespace {

ProfileContents P(std::initializer_list<ProfileApp> apps) {
  return apps;
}

TEST(ProfileMerge, Table) {
  const ProfileContents base =
      P({{"Desktop", {{"Wallpaper", "blue"}, {"Font", "Helv"}}}, {"Games", {{"Solitaire", "on"}}}});
  const struct {
    const char* what;
    ProfileContents ours, theirs, merged;
    size_t taken;
    std::vector<std::string> conflictKeys;
  } cases[] = {
      {"disjoint changes",
       P({{"Desktop", {{"Wallpaper", "red"}, {"Font", "Helv"}}}, {"Games", {{"Solitaire", "on"}}}}),
       P({{"Desktop", {{"Wallpaper", "blue"}, {"Font", "Tms"}}}, {"Games", {{"Solitaire", "on"}}}}),
       P({{"Desktop", {{"Wallpaper", "red"}, {"Font", "Tms"}}}, {"Games", {{"Solitaire", "on"}}}}),
       1,
       {}},
      {"the same change on both sides",
       P({{"Desktop", {{"Wallpaper", "red"}, {"Font", "Helv"}}}, {"Games", {{"Solitaire", "on"}}}}),
       P({{"Desktop", {{"Wallpaper", "red"}, {"Font", "Helv"}}}, {"Games", {{"Solitaire", "on"}}}}),
       P({{"Desktop", {{"Wallpaper", "red"}, {"Font", "Helv"}}}, {"Games", {{"Solitaire", "on"}}}}),
       0,
       {}},
      {"conflicting changes keep ours",
       P({{"Desktop", {{"Wallpaper", "red"}, {"Font", "Helv"}}}, {"Games", {{"Solitaire", "on"}}}}),
       P({{"Desktop", {{"Wallpaper", "green"}, {"Font", "Helv"}}},
          {"Games", {{"Solitaire", "on"}}}}),
       P({{"Desktop", {{"Wallpaper", "red"}, {"Font", "Helv"}}}, {"Games", {{"Solitaire", "on"}}}}),
       0,
       {"Wallpaper"}},
      {"theirs deletes what ours changed",
       P({{"Desktop", {{"Wallpaper", "blue"}, {"Font", "Helv"}}},
          {"Games", {{"Solitaire", "off"}}}}),
       P({{"Desktop", {{"Wallpaper", "blue"}, {"Font", "Helv"}}}}),
       P({{"Desktop", {{"Wallpaper", "blue"}, {"Font", "Helv"}}},
          {"Games", {{"Solitaire", "off"}}}}),
       0,
       {"Solitaire"}},
      {"theirs deletes what ours kept",
       base,
       P({{"Desktop", {{"Wallpaper", "blue"}, {"Font", "Helv"}}}}),
       P({{"Desktop", {{"Wallpaper", "blue"}, {"Font", "Helv"}}}}),
       1,
       {}},
      {"a program added on both sides, and one each",
       P({{"Desktop", {{"Wallpaper", "blue"}, {"Font", "Helv"}}},
          {"Games", {{"Solitaire", "on"}}},
          {"Programs", {{"Editor", "e.exe"}, {"Clock", "c.exe"}}}}),
       P({{"Desktop", {{"Wallpaper", "blue"}, {"Font", "Helv"}}},
          {"Games", {{"Solitaire", "on"}}},
          {"Programs", {{"Editor", "e.exe"}, {"Mail", "m.exe"}}}}),
       P({{"Desktop", {{"Wallpaper", "blue"}, {"Font", "Helv"}}},
          {"Games", {{"Solitaire", "on"}}},
          {"Programs", {{"Editor", "e.exe"}, {"Mail", "m.exe"}, {"Clock", "c.exe"}}}}),
       1,
       {}},
      {"a program added on both sides differently",
       P({{"Desktop", {{"Wallpaper", "blue"}, {"Font", "Helv"}}},
          {"Games", {{"Solitaire", "on"}}},
          {"Programs", {{"Editor", "e.exe"}}}}),
       P({{"Desktop", {{"Wallpaper", "blue"}, {"Font", "Helv"}}},
          {"Games", {{"Solitaire", "on"}}},
          {"Programs", {{"Editor", "edit.exe"}}}}),
       P({{"Desktop", {{"Wallpaper", "blue"}, {"Font", "Helv"}}},
          {"Games", {{"Solitaire", "on"}}},
          {"Programs", {{"Editor", "e.exe"}}}}),
       0,
       {"Editor"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MergeResult r = MergeContents(base, c.ours, c.theirs);
    EXPECT_EQ(r.merged, c.merged);
    EXPECT_EQ(r.taken, c.taken);
    std::vector<std::string> keys;
    for (const MergeConflict& conflict : r.conflicts) keys.push_back(conflict.key);
    EXPECT_EQ(keys, c.conflictKeys);
  }
}

// Small random contents over a few names, so that the sides overlap.
ProfileContents Random(std::mt19937* rng) {
  ProfileContents contents;
  for (const char* app : {"A", "B", "C"}) {
    ProfileApp a{app, {}};
    for (const char* key : {"k1", "k2", "k3"}) {
      const unsigned pick = (*rng)() % 4;
      if (pick != 0) a.keys.push_back({key, std::string(1, static_cast<char>('0' + pick))});
    }
    if (!a.keys.empty()) contents.push_back(a);
  }
  return contents;
}

TEST(ProfileMerge, SameOnBothSidesIsThatAndNoChangeOnOursIsTheirs) {
  std::mt19937 rng(23);
  for (int i = 0; i < 500; ++i) {
    const ProfileContents base = Random(&rng), x = Random(&rng);
    const MergeResult same = MergeContents(base, x, x);
    EXPECT_EQ(same.merged, x);
    EXPECT_TRUE(same.conflicts.empty());
    const MergeResult theirs = MergeContents(base, base, x);
    EXPECT_EQ(theirs.merged, x);
    EXPECT_TRUE(theirs.conflicts.empty());
  }
}

}  // namespace
