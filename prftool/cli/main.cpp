// prftool: inspect, check and edit classic profile files. See command_line.h and docs/prftool.1.
#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include "prftool/cli/command_line.h"
#include "prftool/cli/std_streams.h"
#include "profile/service/profile_service.h"

using namespace profkit;

int main(int argc, char** argv) {
  // Made first, so that they outlive the engine at exit.
  const StandardStreams std = OpenStandardStreams();
  // The run's one engine; static, so that an exit() anywhere ends it too (engine.h).
  static Engine engine;
  const EngineScope bound(engine);
  const std::vector<std::string> args(argv + 1, argv + argc);
  int status = kExitTrouble;
  try {
    status = RunPrftool(args, ToolIo{std.in, std.out, std.err, ::isatty(STDOUT_FILENO) == 1});
  } catch (const std::bad_alloc&) {
    // The readers refuse what they cannot hold with a reason of their own; this is the
    // last resort, so that running out of memory anywhere is a failure, never an abort.
    *std.err << "prftool: not enough memory\n";
    return kExitTrouble;
  }
  std.out->flush();
  if (!std.out->good()) {
    // Results that did not reach their reader are a failure the user must hear about.
    *std.err << "prftool: standard output: write failed\n";
    return kExitTrouble;
  }
  return status;
}
