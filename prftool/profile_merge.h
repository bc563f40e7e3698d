// A three-way merge of profile contents: the changes from BASE to THEIRS applied to OURS
// wherever OURS left the same key as BASE had it. Keys are matched by application and key
// name (the first of each name, as the engine finds them); an application is there while it
// holds a key.
//
// For each key:  OURS equal to THEIRS: OURS;  OURS as in BASE: THEIRS (a change, an added
// key or a deletion taken over);  THEIRS as in BASE: OURS;  else a conflict (both changed it
// differently, or one deleted what the other changed): OURS is kept and the conflict is
// listed. The result is in THEIRS's order, keys and applications only OURS has after them in
// OURS's order, so that merging X into X gives X and merging into an unchanged BASE gives
// THEIRS, order and all. The program list's records are keys like any other: a program
// list changed on both sides is a conflict of its key. Pure: nothing is read or written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "access/profile_contents.h"

struct MergeConflict {
  std::string app;
  std::string key;
  std::optional<std::string> base, ours, theirs;  // nullopt: not there on that side
};

struct MergeResult {
  ProfileContents merged;
  std::vector<MergeConflict> conflicts;
  size_t taken = 0;  // keys where THEIRS's change was taken
};

MergeResult MergeContents(const ProfileContents& base, const ProfileContents& ours,
                          const ProfileContents& theirs);
