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
// THEIRS, order and all.
//
// The program list is merged by title, not by its keys: in the root list ("VX_ProgramList000")
// groups, in each group's list programs, an item being its list entry together with (for a
// program) its description record "PibEntry" + its entry number. Items follow the rule of
// keys, so programs added on either side are both kept, a program changed on one side is
// taken, and one changed differently on both (or deleted on one and changed on the other) is
// a conflict of kind "program" (key: its title), OURS's kept. A program taken from THEIRS
// whose entry number a program of OURS holds gets the lowest free number; a group taken from
// THEIRS under a number OURS uses for another group is a conflict of kind "group". A list
// that cannot be matched by title on some side (its length no multiple of an entry, a title
// or number twice) is merged key by key. Pure: nothing is read or written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "access/profile_contents.h"

namespace profkit {

struct MergeConflict {
  std::string app;
  std::string key;                                // a key, or the title of a list item
  std::optional<std::string> base, ours, theirs;  // nullopt: not there on that side
  std::string kind;                  // "" a key; "program" or "group" an item of the program list
  std::string oursWord, theirsWord;  // an item's: "added", "changed", "deleted", ...
};

struct MergeResult {
  ProfileContents merged;
  std::vector<MergeConflict> conflicts;
  size_t taken = 0;  // keys where THEIRS's change was taken
};

MergeResult MergeContents(const ProfileContents& base, const ProfileContents& ours,
                          const ProfileContents& theirs);

}  // namespace profkit
