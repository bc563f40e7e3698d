// The RC script: PROFGEN's second argument. It fills one program group of the profile's
// program list with program definitions and writes application/key/value entries.
//
// Layout after the keyword "STRINGTABLE" (script_reader.h), two sections, each ended by a
// record whose first field is empty (the end of the file ends both):
//   1. definition records of 10 fields (sizes in RC_DEFINITION_SIZES):
//        1 group title   2 program kind   3 unused   4 program title   5 textD
//        6 textA         7 textC          8 unused   9 textB           10 window
//      All definitions go into the group named by the first record's field 1, found or
//      created with EnsureGroup; later records' field 1 only has to be non-empty.
//   2. key entries of 3 fields: application (60), key (255), value text (1023).
// A script with key entries only still begins with a 10-field end record.
//
// A definition whose program title is already in the group is skipped, before its fields
// are checked. A kind or window field that does not parse ends the command with message 2.
// No memory for the group's title list, or an insert the list's rules refuse, skips the
// definition; a refused insert is also a warning of its kind (diagnostics.h) at the title
// field, or at the kind field for a kind the list does not take: `FILE:LINE:COLUMN:
// warning: program "TITLE" not added to the group "GROUP": reason`, with the group as the
// first record names it. An insert that failed in the host or the engine (a write, a
// read, memory; list_failure.h) ends the command with message 1. A key
// entry with the replace mode off keeps an existing value of length other than 0;
// otherwise it is written as text, and a failed write ends the command with message 1.
// After the key entries, on a profile that existed before the run (state other than 2),
// the module lists are fixed (module_lists.h). A read of the script that fails (at any
// point, the first block included) ends the command with message 2 once the fields read
// before it are used, before the module lists; so does a script that is there but cannot
// be opened (one that is not there any more does nothing). Nothing is rolled back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace profkit {

constexpr size_t RC_DEFINITION_FIELDS = 10;
constexpr size_t RC_DEFINITION_SIZES[RC_DEFINITION_FIELDS] = {60,  60,  80, 60, 60,
                                                              260, 260, 80, 60, 60};
constexpr size_t RC_KEY_FIELDS = 3;
constexpr size_t RC_KEY_SIZES[RC_KEY_FIELDS] = {60, 255, 1023};

// Runs the RC script at path over the open profile, whose state (profile_state.h) the
// classification decided: a new file (PROFILE_STATE_NEW_FILE) gets no module-list fix-up.
// A script that does not open or is empty does nothing. Returns the message that ends the
// run (messages 1 and 2, its reason set: diagnostics.h), or 0.
// REQUIRES: the program-list handlers are installed.
[[nodiscard]] int RunRcScript(uint32_t profile, uint16_t profileState, const char* path);

}  // namespace profkit
