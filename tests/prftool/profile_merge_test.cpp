// The three-way merge of contents (profile_merge.h): a table of BASE/OURS/THEIRS triples,
// and the two properties every merge keeps: merge(BASE, X, X) is X and merge(BASE, BASE,
// THEIRS) is THEIRS, over random contents; the program list merged by title, from lists
// and description records written out here byte by byte.
#include "prftool/profile_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace profkit {

namespace {

// Lets a table row name its contents in nested braces and still have the type ProfileContents.
ProfileContents P(std::initializer_list<ProfileApp> apps) {
  return apps;
}

// A stored 67-byte list entry: entry number, group number, category, visibility, title.
std::string Entry(int entry, int group, const std::string& title) {
  // Both numbers are two bytes, low byte first, so group 1 is 01 00. An entry in the list of
  // groups has entry number 0; a program's entry carries its own number and that of its group.
  std::string e = {static_cast<char>(entry & 0xFF),
                   static_cast<char>(entry >> 8),
                   static_cast<char>(group & 0xFF),
                   static_cast<char>(group >> 8),
                   '\x03',
                   '\0'};
  e += title;
  // Fills the rest with zeros. The six bytes in front leave 61 for the title and at least one NUL,
  // so a title here may have up to 60 characters; resize would cut a longer one without a word.
  e.resize(67, '\0');
  return e;
}

// A program of group 1: its entry and its description (opaque bytes to the merge).
struct Prog {
  int entry;
  std::string title, description;
};

// A profile with one group "Tools" holding programs, beside a plain application.
ProfileContents WithPrograms(const std::vector<Prog>& programs, const std::string& font = "Helv") {
  // The result always has the same shape, and tests reach into it by index: [0] is Desktop, [1]
  // the list of groups and [2] this group, in which keys[0] is the list of programs and the
  // descriptions follow.
  ProfileApp group{"VX_ProgramList001", {}};
  std::string list;
  // The list and the descriptions are both written in the order of programs, so that order is part
  // of what a comparison with == checks.
  for (const Prog& p : programs) list += Entry(p.entry, 1, p.title);
  group.keys.push_back({"ProgramEntry", list});
  for (const Prog& p : programs) {
    char key[16];
    // The entry number ties the two together: the program with entry 3 has its description under
    // PibEntry003. A merge that renumbers a program must change both places.
    std::snprintf(key, sizeof key, "PibEntry%03d", p.entry);
    group.keys.push_back({key, p.description});
  }
  return {{"Desktop", {{"Font", font}}},
          {"VX_ProgramList000", {{"ProgramEntry", Entry(0, 1, "Tools")}}},
          group};
}

// The group's keys i and j swapped.
ProfileContents SwapKeys(ProfileContents contents, size_t i, size_t j) {
  // Index 2 is the group's application in what WithPrograms returns. Key 0 is the program list, so
  // descriptions start at 1.
  std::swap(contents[2].keys[i], contents[2].keys[j]);
  return contents;
}

// The merge matches programs by title, not by number. In the first case both sides use number 3,
// for Mail and for Chess: Chess comes from THEIRS and moves to 4, and in the list it stands before
// Mail. WithPrograms would then write PibEntry004 before PibEntry003, which is why the expected
// descriptions are swapped.
TEST(ProfileMerge, ProgramListByTitle) {
  const ProfileContents base = WithPrograms({{1, "Editor", "e.exe"}, {2, "Clock", "c.exe"}});
  const struct {
    const char* what;
    ProfileContents ours, theirs, merged;
    // Counts what came from THEIRS alone. In the third case that is two, the changed Editor and
    // the font, while Mail, added by OURS, does not count. A change made alike on both sides and a
    // conflict count nothing.
    size_t taken;
    std::vector<std::string> conflicts;  // "KIND TITLE: ours WHAT, theirs WHAT"
  } cases[] = {
      {"a program added on both sides: both kept, THEIRS's renumbered",
       WithPrograms({{1, "Editor", "e.exe"}, {2, "Clock", "c.exe"}, {3, "Mail", "m.exe"}}),
       WithPrograms({{1, "Editor", "e.exe"}, {2, "Clock", "c.exe"}, {3, "Chess", "g.exe"}}),
       // The descriptions in THEIRS's order, the one numbered anew last.
       SwapKeys(WithPrograms({{1, "Editor", "e.exe"},
                              {2, "Clock", "c.exe"},
                              {4, "Chess", "g.exe"},
                              {3, "Mail", "m.exe"}}),
                3, 4),
       1,
       {}},
      {"the same program added on both sides",
       WithPrograms({{1, "Editor", "e.exe"}, {2, "Clock", "c.exe"}, {3, "Mail", "m.exe"}}),
       WithPrograms({{1, "Editor", "e.exe"}, {2, "Clock", "c.exe"}, {3, "Mail", "m.exe"}}),
       WithPrograms({{1, "Editor", "e.exe"}, {2, "Clock", "c.exe"}, {3, "Mail", "m.exe"}}),
       0,
       {}},
      {"a program changed on one side, another added on the other",
       WithPrograms({{1, "Editor", "e.exe"}, {2, "Clock", "c.exe"}, {3, "Mail", "m.exe"}}),
       WithPrograms({{1, "Editor", "edit.exe"}, {2, "Clock", "c.exe"}}, "Tms"),
       WithPrograms({{1, "Editor", "edit.exe"}, {2, "Clock", "c.exe"}, {3, "Mail", "m.exe"}},
                    "Tms"),
       2,
       {}},
      {"the same program changed differently: a conflict, ours kept",
       WithPrograms({{1, "Editor", "e2.exe"}, {2, "Clock", "c.exe"}, {3, "Mail", "m.exe"}}),
       WithPrograms({{1, "Editor", "e3.exe"}, {2, "Clock", "c.exe"}}),
       WithPrograms({{1, "Editor", "e2.exe"}, {2, "Clock", "c.exe"}, {3, "Mail", "m.exe"}}),
       0,
       {"program Editor: ours changed, theirs changed"}},
      {"deleted on one side, changed on the other",
       WithPrograms({{1, "Editor", "e.exe"}}),
       WithPrograms({{1, "Editor", "e.exe"}, {2, "Clock", "clock.exe"}}),
       WithPrograms({{1, "Editor", "e.exe"}}),
       0,
       {"program Clock: ours deleted, theirs changed"}},
      {"deleted on one side, kept on the other",
       WithPrograms({{1, "Editor", "e.exe"}, {2, "Clock", "c.exe"}, {5, "Mail", "m.exe"}}),
       WithPrograms({{2, "Clock", "c.exe"}}),
       WithPrograms({{2, "Clock", "c.exe"}, {5, "Mail", "m.exe"}}),
       1,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The base is the same for all cases, Editor as 1 and Clock as 2; a side that leaves one of
    // them out has deleted it.
    const MergeResult r = MergeContents(base, c.ours, c.theirs);
    EXPECT_EQ(r.merged, c.merged);
    EXPECT_EQ(r.taken, c.taken);
    std::vector<std::string> conflicts;
    for (const MergeConflict& k : r.conflicts) {
      // Puts each conflict into one line, so that a failure prints as readable text and the table
      // needs no conflict records.
      conflicts.push_back(k.kind + " " + k.key + ": ours " + k.oursWord + ", theirs " +
                          k.theirsWord);
    }
    EXPECT_EQ(conflicts, c.conflicts);
  }
}

// A group added on both sides under one number cannot be both: a conflict, ours kept.
TEST(ProfileMerge, GroupsAddedUnderOneNumberConflict) {
  const ProfileContents base = WithPrograms({{1, "Editor", "e.exe"}});
  ProfileContents ours = base, theirs = base;
  // Index 1 is the list of groups, whose one value holds all entries one after another; appending
  // 67 bytes adds a group. No application for the group's programs is needed for this test.
  ours[1].keys[0].value += Entry(0, 2, "Games");
  theirs[1].keys[0].value += Entry(0, 2, "Office");
  const MergeResult r = MergeContents(base, ours, theirs);
  // The merged list still holds Games under number 2, and Office is left out entirely, not given a
  // free number as a program would be.
  EXPECT_EQ(r.merged, ours);
  ASSERT_EQ(r.conflicts.size(), 1u);
  EXPECT_EQ(r.conflicts[0].kind, "group");
  // The conflict is named after the group that was left out, the one from THEIRS.
  EXPECT_EQ(r.conflicts[0].key, "Office");
  // Under numbers of their own, both are kept.
  theirs[1].keys[0].value = Entry(0, 1, "Tools") + Entry(0, 3, "Office");
  const MergeResult both = MergeContents(base, ours, theirs);
  EXPECT_TRUE(both.conflicts.empty());
  // The order is that of THEIRS, with the group only OURS has put at the end.
  EXPECT_EQ(both.merged[1].keys[0].value,
            Entry(0, 1, "Tools") + Entry(0, 3, "Office") + Entry(0, 2, "Games"));
}

// Here no program lists are involved, and the merge goes key by key. The merged order is again
// that of THEIRS with OURS's additions last: in the case with one program each, Mail comes before
// Clock. The name "Programs" has no special meaning to the merge; it is an application like the
// others.
TEST(ProfileMerge, Table) {
  const ProfileContents base =
      P({{"Desktop", {{"Wallpaper", "blue"}, {"Font", "Helv"}}}, {"Games", {{"Solitaire", "on"}}}});
  const struct {
    const char* what;
    ProfileContents ours, theirs, merged;
    // Counts keys taken from THEIRS. Deleting Solitaire is one, although its application Games
    // disappears with it, and in the case with one program each only Mail counts, since Editor is
    // the same on both sides.
    size_t taken;
    // Just the key names, as each case has at most one conflict. A deletion against a change is
    // one too, and the changed value of OURS stays.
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
    // Compared with ==, so the order of applications and keys is checked along with the values.
    EXPECT_EQ(r.merged, c.merged);
    EXPECT_EQ(r.taken, c.taken);
    std::vector<std::string> keys;
    for (const MergeConflict& conflict : r.conflicts) keys.push_back(conflict.key);
    EXPECT_EQ(keys, c.conflictKeys);
  }
}

// Small random contents over a few names, so that the sides overlap.
ProfileContents Random(std::mt19937* rng) {
  // Each key is left out one time in four and otherwise gets "1", "2" or "3". With so few values,
  // two draws often agree on a key, differ on it or lack it on one side, which gives the merge
  // both equal and changed keys to deal with.
  ProfileContents contents;
  for (const char* app : {"A", "B", "C"}) {
    ProfileApp a{app, {}};
    for (const char* key : {"k1", "k2", "k3"}) {
      const unsigned pick = (*rng)() % 4;
      if (pick != 0) a.keys.push_back({key, std::string(1, static_cast<char>('0' + pick))});
    }
    // An application that drew no keys is left out, so a whole application can be missing on one
    // side.
    if (!a.keys.empty()) contents.push_back(a);
  }
  return contents;
}

// A random program list over a few titles, numbers and descriptions, with a plain
// application after it.
ProfileContents RandomPrograms(std::mt19937* rng) {
  std::vector<Prog> programs;
  std::vector<int> numbers = {1, 2, 3, 4};
  // Shuffled for each list, so the same title usually has different numbers in base and x, and the
  // merge has to match by title. The four numbers stay distinct, which keeps the description keys
  // within a list distinct as well.
  std::shuffle(numbers.begin(), numbers.end(), *rng);
  const char* titles[] = {"Editor", "Clock", "Mail", "Chess"};
  for (size_t i = 0; i < 4; ++i) {
    // About a third of the titles are skipped together with their number, which leaves gaps in the
    // numbering.
    if ((*rng)() % 3 == 0) continue;
    programs.push_back(
        {numbers[i], titles[i], std::string(1, static_cast<char>('a' + (*rng)() % 3))});
  }
  // With no title drawn, this still gives the group, with an empty program list and no
  // descriptions.
  ProfileContents contents = WithPrograms(programs);
  // The names A, B and C do not clash with those WithPrograms uses.
  for (const ProfileApp& a : Random(rng)) contents.push_back(a);
  return contents;
}

TEST(ProfileMerge, SameOnBothSidesIsThatAndNoChangeOnOursIsTheirs) {
  std::mt19937 rng(23);
  for (int i = 0; i < 1000; ++i) {
    // Even rounds use plain contents and odd ones program lists, 500 of each.
    const bool lists = i % 2 == 1;
    const ProfileContents base = lists ? RandomPrograms(&rng) : Random(&rng),
                          x = lists ? RandomPrograms(&rng) : Random(&rng);
    // When both sides are x, nothing can conflict, whatever the base holds, and the result must be
    // x itself: no program may be renumbered or moved.
    const MergeResult same = MergeContents(base, x, x);
    EXPECT_EQ(same.merged, x);
    EXPECT_TRUE(same.conflicts.empty());
    // OURS is the base, so each difference is a change by THEIRS alone and has to be taken over,
    // order and numbers included.
    const MergeResult theirs = MergeContents(base, base, x);
    EXPECT_EQ(theirs.merged, x);
    EXPECT_TRUE(theirs.conflicts.empty());
  }
}

}  // namespace

}  // namespace profkit
