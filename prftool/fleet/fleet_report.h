// What a fleet command prints of its results (fleet_run.h): the lines of one file, the
// closing summary and the JSON report. Plain text out; nothing fails.
//
//   FILE: OUTCOME                  an outcome without a message
//   FILE: damaged (MESSAGE)        check's damaged file
//   FILE: OUTCOME: MESSAGE         anything else with a message (a failure's reason)
//   FILE: LINE                     each line of the text, after the outcome's line when the
//                                  outcome is shown, alone for the commands whose text is
//                                  the result (showOutcome false)
// The summary counts the outcomes in the order of order (outcomes it does not name follow
// in the order met), each only when it occurred: "995 converted, 4 already classic,
// 1 failed"; "no files" when there were none; " (dry run: nothing written)" after it for a
// dry run.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "prftool/fleet/fleet_run.h"

namespace profkit {

std::string FleetLines(const std::string& path, const FleetResult& result, bool showOutcome);

std::vector<std::pair<std::string, size_t>> CountOutcomes(const std::vector<FleetResult>& results,
                                                          const std::vector<std::string>& order);

std::string FleetSummary(const std::vector<std::pair<std::string, size_t>>& counts, bool dryRun);

std::string FleetJson(const std::string& command, bool dryRun,
                      const std::vector<std::string>& paths,
                      const std::vector<FleetResult>& results,
                      const std::vector<std::pair<std::string, size_t>>& counts);

}  // namespace profkit
