// For tests that run one of PROFGEN's phases in a child process: the end PROFGEN's main
// gives a run. A phase returns the message that ends the run (0: go on); EndLikeMain prints
// what the run says and ends the child with its status, as main does, and returns for 0.
#pragma once

#include <cstdlib>

#include "profgen/diagnostics.h"
#include "profgen/messages.h"

namespace profkit {

inline void EndLikeMain(int message) {
  if (message != MSG_SUCCESS) std::exit(PrintRun(EndRun(message)));
}

}  // namespace profkit
