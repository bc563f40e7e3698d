// One program group of a profile's program list written as the definition records of an
// RC script (the script's first section), so that PROFGEN over the script rebuilds the
// group: its title in field 1 of every record, and per program, in the group list's
// order, its kind (category and visibility keywords), title, the four texts and its
// window (x, y, width, height and the state keyword whose flags PROFGEN's insert turns
// into the stored ones).
//
// The group is found by its title (byte for byte) in the root list ("ProgramEntry" of
// VX_ProgramList000); its programs are the entries of its group list and their
// description records, read with the program list's own decoding. A program the script
// cannot carry is left out and named: a category or visibility without a keyword, a
// string list (no field holds one), a text longer than its field keeps (title, textD and
// textB 59 bytes, textA and textC 259), window flags no state keyword gives, a record
// that is missing or does not decode. A group title the script cannot carry (empty,
// longer than 59 bytes, or with blanks at either end, which PROFGEN trims) gives no
// records at all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "access/profile_contents.h"

namespace profkit {

struct RcGroup {
  bool found = false;                // the root list holds a group of that title
  std::string records;               // the definition records, one a line
  std::vector<std::string> leftOut;  // one line each
};

RcGroup ExportRcGroup(const ProfileContents& contents, std::string_view title);

}  // namespace profkit
