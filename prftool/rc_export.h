// The RC script (the script PROFGEN reads as its second argument) that writes a profile's
// key entries: every key of every application outside the program list, in chain order,
// with the replace mode on, so that `profgen NEW SCRIPT` stores the same values.
//
// The script is the start keyword and the replace keyword on lines of their own, an empty
// definition section (one 10-field end record), one line per key entry
//   "APPLICATION", "KEY", "VALUE"
// and the 3-field end record. A field's double quotes are doubled, which the script reader
// reads back as one; every other byte stands for itself, line ends included.
//
// What the format cannot carry is left out and named in leftOut, one line each:
//   - a value that is not text with one final NUL and no other NUL (the script writes text
//     values only, always with their NUL);
//   - a field longer than PROFGEN keeps: an application name over 59 bytes, a key name
//     over 254, a value text over 1022 (the reader would cut it without notice);
//   - what a batch cannot rebuild either (export_ops.h): a name repeating an earlier one in
//     its chain, a name the engine cannot address.
// The program list's applications (VX_ProgramList000 to VX_ProgramList999,
// VX_INIFILEPROGAMLISTDATA, VX_Autostart, VX_Autoopen) are not key entries of a script
// and are skipped without a word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "access/profile_contents.h"

namespace profkit {

struct RcExport {
  std::string script;
  std::vector<std::string> leftOut;  // one line each, in chain order
};

// True for the applications that hold the program list.
bool IsProgramListApp(std::string_view app);

// definitions, when not empty, are definition records (rc_group.h) that form the
// script's first section, before its end record.
RcExport ExportRc(const ProfileContents& contents, std::string_view definitions = {});

// One field of an RC script: text between double quotes, each of its double quotes doubled
// (the script reader reads two as one); every other byte stands for itself.
std::string RcField(std::string_view text);

}  // namespace profkit
