// The update script: PROFGEN's optional third argument. It renames program groups and
// renames or removes programs of an existing program list; the driver runs it before the
// RC script.
//
// Layout after the keyword "STRINGTABLE" (script_reader.h), two sections, each ended by a
// record whose first field is empty (the end of the file ends both):
//   1. group rename records: current group title, new group title
//   2. program update records: group title, current program title, new program title
//      (empty: remove the program)
// Every field keeps at most UPDATE_FIELD_SIZE - 1 characters. An update script with only
// section 2 still begins with a 2-field end record.
//
// The script is read twice: a pass that counts the records (end records included), then
// a pass that reads them into two tables. All group renames come first (the first group
// with the title gets the new one and is made visible); the list of groups is then taken
// afresh, so a program update names its group by its new title. A program update finds
// the first group with the title and in it the first program with the title, then renames
// it (keeping all its other details) or removes it. A record whose group or program is not
// found, or whose change the list's rules refuse, does nothing. A change that failed in the
// host or the engine (a write, a read, memory) ends the command with message 3
// (list_failure.h). Nothing is rolled back.
//
// Failures end the command (returned): the script does not open, is empty, cannot be read to its
// end or fails to close (either pass; nothing is changed before the second pass is over): message
// 3; "STRINGTABLE" missing: message 1; no memory for a table or a title list: message 4.
#pragma once

#include <cstddef>
#include <cstdint>

namespace profkit {

constexpr size_t UPDATE_FIELD_SIZE = 60;
// The counting pass reads the fields after the first with this size; it keeps nothing.
constexpr size_t UPDATE_COUNT_FIELD_SIZE = 80;
// The buffer a program's description is read into before it is renamed.
constexpr uint32_t UPDATE_PROGRAM_INFO_SIZE = 1502;

// Runs the update script at path over the open profile. Returns the message that ends the
// run (its reason set, diagnostics.h), or 0 when the script succeeded.
// REQUIRES: the program-list handlers are installed.
[[nodiscard]] int RunUpdateScript(uint32_t profile, const char* path);

}  // namespace profkit
