// prftool: inspect, check and edit classic profile files. See tool_cli.h and docs/prftool.1.
#include <iostream>
#include <string>
#include <vector>

#include "prftool/tool_cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = RunPrftool(args, ToolIo{&std::cin, &std::cout, &std::cerr});
  std::cout.flush();
  return std::cout.good() ? status : kExitTrouble;
}
