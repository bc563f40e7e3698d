// The program lists of two profiles compared as a user reads them (program_list_view.h), for
// prftool diff: the raw "ProgramEntry" and "PibEntry" lines say which bytes changed, these
// say what it means. One line each, after the raw lines, groups and programs matched by
// title (a program by its group's title and its own):
//   + group "TITLE"                            a group only in B
//   - group "TITLE"                            a group only in A
//   + program "GROUP" / "TITLE": "PROGRAM"     a program only in B, what it runs
//   - program "GROUP" / "TITLE"                a program only in A
//   ~ program "GROUP" / "TITLE": FIELD OLD -> NEW   one line per field that changed
//                                              (program, parameters, directory, icon,
//                                              category, visibility, window)
// Texts are C-quoted (text_escape.h). Empty when neither profile holds a program list or
// the two lists read alike.
#pragma once

#include <string>

#include "prftool/views/program_list_view.h"

std::string FormatProgramListDiff(const ProgramListView& a, const ProgramListView& b);
