// PROFGEN's last program-list step: the groups titled exactly "Main" or exactly "Utilities"
// (byte for byte, case-sensitive) that hold no programs are made invisible. Each such
// group's entry is changed with AlterEntry to category PROG_GROUP, visibility
// SHE_INVISIBLE and its current title; the result of that change is not looked at, and a
// group that holds programs is not touched.
//
// Driver use, after the version stamp and before the close:
//   if (!FixMainUtilities(handle)) ErrorExit(MSG_NO_MEMORY);
#pragma once

#include <cstdint>

// Returns false only when the working memory for the list of groups cannot be obtained
// (the driver then ends with its memory message); true otherwise, also when there are no
// groups or the listing fails.
// REQUIRES: InstallProgramListHandlers() has run.
bool FixMainUtilities(uint32_t profile);
