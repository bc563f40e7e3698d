// PROFGEN's last program-list step: the groups titled exactly "Main" or exactly "Utilities"
// (byte for byte, case-sensitive) that hold no programs are made invisible. Each such
// group's entry is changed with AlterEntry to category PROG_GROUP, visibility
// SHE_INVISIBLE and its current title; a group that holds programs is not touched. A change
// that returns 0 is handed to failed (when given) with the group's title; the fix-up goes on
// when failed returns true and ends there when it returns false. The error hook's record is left as
// the changes leave it.
//
// Driver use, after the version stamp and before the close:
//   if (!FixMainUtilities(handle, onFailedChange)) return Fail(MSG_NO_MEMORY, ...);
#pragma once

#include <cstdint>
#include <functional>

namespace profkit {

// Returns false only when the working memory for the list of groups cannot be obtained
// (the driver then ends with its memory message); true otherwise, also when there are no
// groups or the listing fails.
// REQUIRES: InstallProgramListHandlers() has run.
bool FixMainUtilities(uint32_t profile,
                      const std::function<bool(const char* title)>& failed = nullptr);

}  // namespace profkit
