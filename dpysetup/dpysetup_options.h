// The command line of DPYSETUP: "/h" as the first argument, and the options /D (display
// driver module), /C (profile file to update) and /Q (text file to receive the install target
// of the system profile). An option letter matches in either case, one colon right after it
// is skipped, a later occurrence replaces an earlier one, and every other argument is
// ignored (and listed in ignored, so that the caller can say so). Values are taken as given;
// the driver name is upper-cased by the caller.
#pragma once

#include <string>
#include <vector>

namespace profkit {

// Longest values the tool accepts; a longer one is refused as a usage error (status 2),
// never cut: a cut path would name another file, one the tool would write or delete.
inline constexpr size_t DPY_MAX_DRIVER = 23;
inline constexpr size_t DPY_MAX_PROFILE_PATH = 115;
inline constexpr size_t DPY_MAX_QUERY_PATH = 79;

struct DpySetupOptions {
  bool help = false;  // the first argument is "/h"
  std::string driver;
  std::string profilePath;
  std::string queryPath;
  std::vector<std::string> ignored;  // the arguments that are none of the above, in order
};

// args are the program's arguments without the program name.
DpySetupOptions ParseDpySetupOptions(const std::vector<std::string>& args);

}  // namespace profkit
