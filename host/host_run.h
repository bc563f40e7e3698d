// The emulated host's command interpreter, as far as the programs here use it: it runs the
// profile down-converter. The command line "PRFDOWN.EXE " followed by an argument (the name
// matched without regard to case, one blank after it) runs the program prfdown (a regular
// executable file) found in the directory of the running program, else in the directories of
// PATH (empty entries skipped), with everything after that blank as its one argument: no
// shell, no word splitting, no quoting; blanks, quotes and wildcards reach the program as
// they are. The child inherits the standard streams and the environment.
//
// Returns the child's exit status; 128 + the signal number when a signal ended it;
// HOST_RUN_NOT_STARTED when the command line names no program the interpreter knows, when no
// prfdown can be found, or when it cannot be started.
#pragma once

namespace profkit {

constexpr int HOST_RUN_NOT_STARTED = 127;

int HostRunCommand(const char* commandLine);

}  // namespace profkit
