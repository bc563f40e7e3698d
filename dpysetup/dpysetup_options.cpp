/*
 * Sorts the arguments in one pass by their second character and reports no errors: missing or
 * overlong values are left for the caller to detect.
 */
#include "dpysetup/dpysetup_options.h"

namespace profkit {

namespace {

bool IsHelp(const std::string& arg) {
  return arg == "/h" || arg == "/H";
}

}  // namespace

DpySetupOptions ParseDpySetupOptions(const std::vector<std::string>& args) {
  DpySetupOptions options;
  options.help = !args.empty() && IsHelp(args[0]);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (i == 0 && options.help) continue;
    if (arg.size() < 2 || arg[0] != '/') {
      options.ignored.push_back(arg);
      continue;
    }
    std::string* target = nullptr;
    switch (arg[1]) {
      case 'D':
      case 'd':
        target = &options.driver;
        break;
      case 'C':
      case 'c':
        target = &options.profilePath;
        break;
      case 'Q':
      case 'q':
        target = &options.queryPath;
        break;
      default:
        options.ignored.push_back(arg);
        // Continues the for loop, not the switch, so target is never null below.
        continue;
    }
    // "/D:PELDRVA" starts at 3, "/DPELDRVA" at 2; a bare "/D:" stores an empty string, clearing
    // any earlier value.
    size_t start = arg.size() > 2 && arg[2] == ':' ? 3 : 2;
    *target = arg.substr(start);
  }
  return options;
}

}  // namespace profkit
