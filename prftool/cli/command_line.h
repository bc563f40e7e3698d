// prftool's command line: parses the arguments against the table of subcommands
// (subcommand_table.h), runs one subcommand, and returns its exit status (tool_io.h). main()
// is a thin wrapper over RunPrftool so that tests can run the tool in process as well as end
// to end.
//
// Options are recognised anywhere before "--"; "-" and everything after "--" is positional.
// An option the subcommand does not take, or one that needs a value and has none, is a usage
// error (status 2, one line naming it), as is a wrong number of positional arguments.
#pragma once

#include <string>
#include <vector>

#include "prftool/commands/tool_io.h"

namespace profkit {

// args excludes the program name.
int RunPrftool(const std::vector<std::string>& args, const ToolIo& io);

}  // namespace profkit
