// PROFGEN: creates or updates one profile file from an RC script and an update script.
#include <new>

#include "profgen/diagnostics.h"
#include "profgen/messages.h"
#include "profgen/profgen_driver.h"
#include "profile/service/profile_service.h"

using namespace profkit;

int main(int argc, char** argv) {
  // The run's one engine. Static, so that it ends however the process ends (a return from
  // main or exit()): held changes are written and no journal is left behind.
  static Engine engine;
  const EngineScope bound(engine);
  // Memory whose lack has an outcome of its own is asked for where that outcome is given;
  // anything else that runs out ends the run with the memory message, never an abort.
  try {
    return PrintRun(RunProfgen(argc, argv));
  } catch (const std::bad_alloc&) {
    return PrintRun(EndRun(Fail(MSG_NO_MEMORY, "not enough memory")));
  }
}
