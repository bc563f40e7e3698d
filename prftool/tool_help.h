// prftool's help texts: the overview (prftool --help) and one text per subcommand
// (prftool help SUBCOMMAND, prftool SUBCOMMAND --help). docs/prftool.1 says the same.
#pragma once

#include <string>
#include <string_view>

std::string OverviewHelp();
// Empty when there is no such subcommand.
std::string SubcommandHelp(std::string_view subcommand);
