// prftool: inspect, check and edit classic profile files. See command_line.h and docs/prftool.1.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "prftool/cli/command_line.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status =
      RunPrftool(args, ToolIo{&std::cin, &std::cout, &std::cerr, ::isatty(STDOUT_FILENO) == 1});
  std::cout.flush();
  if (!std::cout.good()) {
    // Results that did not reach their reader are a failure the user must hear about.
    std::cerr << "prftool: standard output: write failed\n";
    return kExitTrouble;
  }
  return status;
}
