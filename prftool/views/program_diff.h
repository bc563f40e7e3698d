// The program lists of two profiles compared as a user reads them (program_list_view.h), for
// prftool diff: the raw "ProgramEntry" and "PibEntry" lines say which bytes changed, these
// say what it means. Groups and programs are matched by title (a program by its group's
// title and its own). DiffProgramLists gives the changes in this order: groups only in A,
// groups only in B, then A's programs in A's order (removed, or one change per field that
// differs), then the programs only in B in B's order. Empty when neither profile holds a
// program list or the two lists read alike.
//
// Text form, one line a change (texts C-quoted, text_escape.h):
//   + group "TITLE"                            a group only in B
//   - group "TITLE"                            a group only in A
//   + program "GROUP" / "TITLE": "PROGRAM"     a program only in B, what it runs
//   - program "GROUP" / "TITLE"                a program only in A
//   ~ program "GROUP" / "TITLE": FIELD OLD -> NEW   one line per field that changed
//                                              (program, parameters, directory, icon,
//                                              category, visibility, window)
//
// JSON form (AppendProgramChangesJson, the "programs" member of diff --json), one object a
// change: {"change": "add-group" | "remove-group" | "add-program" | "remove-program" |
// "change-program", "group", "title" (programs only), "program" (add-program: what it runs),
// "field", "old", "new" (change-program)}. A text that is not valid UTF-8 is given as hex
// under its member's name with "Hex" appended; category and window are their keywords
// ("PROG_VX", "10,20 300x200 XYF_NORMAL"), visibility its number, as in the text form.
#pragma once

#include <string>
#include <vector>

#include "prftool/views/json_writer.h"
#include "prftool/views/program_list_view.h"

namespace profkit {

enum class ProgramChangeKind { kAddGroup, kRemoveGroup, kAddProgram, kRemoveProgram, kChange };

struct ProgramChange {
  ProgramChangeKind kind = ProgramChangeKind::kChange;
  std::string group;
  std::string title;     // the program's (empty for a group)
  std::string program;   // kAddProgram: what it runs
  std::string field;     // kChange: which field
  std::string old, now;  // kChange: the field's value in A and in B, unquoted
  bool quoted = false;   // kChange: the field is a text (shown C-quoted in the text form)
};

std::vector<ProgramChange> DiffProgramLists(const ProgramListView& a, const ProgramListView& b);

std::string FormatProgramChangesText(const std::vector<ProgramChange>& changes);
// Writes the array of changes as the current value (after a JsonKey, or as an element).
void AppendProgramChangesJson(JsonWriter* w, const std::vector<ProgramChange>& changes);

// The text form of the changes from a to b.
std::string FormatProgramListDiff(const ProgramListView& a, const ProgramListView& b);

}  // namespace profkit
