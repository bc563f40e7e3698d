// Where the program list lives inside a profile, and the names of the applications and keys
// it uses.
//
// The program list has no file of its own. It is stored as ordinary applications and keys:
//
//   application                  key                   value
//   "VX_ProgramList000"          "ProgramEntry"        root list: one ListEntry per group
//   "VX_ProgramList" + 3 digits  "ProgramEntry"        group list: one ListEntry per program
//   same                         "PibEntry" + 3 digits description record (DiskPrgRecord, or
//                                                      Pib190Record before conversion)
//   "VX_INIFILEPROGAMLISTDATA"   "PIBCONVERSION190TO300"  conversion marker
//   "VX_Autostart", "VX_Autoopen"  references by title (autostart.cpp)
//
// Layouts: list_entry.h (the lists), description_record.h (the description records).
#pragma once

#include <cstddef>
#include <cstdint>

namespace profkit {

constexpr const char PROGRAM_LIST_KEY[] = "ProgramEntry";
constexpr const char CONVERSION_MARKER_APP[] = "VX_INIFILEPROGAMLISTDATA";
constexpr const char CONVERSION_MARKER_KEY[] = "PIBCONVERSION190TO300";
constexpr const char AUTOSTART_APP[] = "VX_Autostart";
constexpr const char AUTOOPEN_APP[] = "VX_Autoopen";

constexpr size_t GROUP_APP_NAME_SIZE = 18;  // "VX_ProgramList" + 3 digits + NUL
constexpr size_t PIB_KEY_NAME_SIZE = 12;    // "PibEntry" + 3 digits + NUL

// "VX_ProgramList" followed by n / 100, (n mod 100) / 10 and n mod 10, each added to '0',
// then a NUL: always 17 characters. No range check (numbering keeps n at 999 or less).
// Group number 0 names the root list's application.
// REQUIRES: out has GROUP_APP_NAME_SIZE bytes.
void GroupAppName(uint16_t n, char* out);
// "PibEntry" followed by the same three digits: always 11 characters.
// REQUIRES: out has PIB_KEY_NAME_SIZE bytes.
void PibKeyName(uint16_t n, char* out);

}  // namespace profkit
