// What one run of PROFGEN says, as data: the message that ends it (also its exit status),
// the warnings it gave, and the failure's reason. The driver returns it (profgen_driver.h);
// only PROFGEN's main prints it (messages.h) and ends the process, and prftool lint reads
// it in process. A plain value: the caller owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace profkit {

// "PLACE: warning: TEXT", PLACE as ScriptPlace gives it (diagnostics.h).
struct ProfgenWarning {
  std::string place;
  std::string text;
};

// "COUNT more warnings (KIND) not shown": those of a kind past WARNING_LIMIT.
struct ProfgenHeldWarnings {
  uint64_t count = 0;
  std::string kind;
};

struct ProfgenResult {
  // The message that ends the run (messages.h); its number is the exit status. -1: the run
  // only answered --help or --version (already printed; status says how it went).
  int message = 0;
  int status = 0;                         // for message -1
  std::vector<ProfgenWarning> warnings;   // in the order given, at most WARNING_LIMIT a kind
  std::vector<ProfgenHeldWarnings> held;  // one a kind that had more, in the kinds' order
  // For a failure (message other than 0): where in a script it lies ("" for none) and the
  // reason, which for a failure without a place starts with the file it concerns.
  std::string failurePlace;
  std::string failure;
  // What the failure left of the profile, as the end of its line ("; the profile is
  // unchanged"); "" when there is nothing to say.
  std::string profileNote;
};

}  // namespace profkit
