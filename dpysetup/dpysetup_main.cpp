// dpysetup [/h] [/D:driver] [/C:profile] [/Q:file]: writes the display-driver keys (and for
// MERDRV32 the font keys) into a profile file, or copies the install target of the system
// profile into a text file. Prints nothing; the exit status says the outcome (dpysetup_run.h).
#include <string>
#include <vector>

#include "dpysetup/dpysetup_run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunDpySetup(args);
}
