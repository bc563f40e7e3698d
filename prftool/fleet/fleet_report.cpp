/*
 * Formats results that are already complete, building strings and doing no input or output.
 * FleetLines serves one file at a time, while CountOutcomes makes the tally that both FleetSummary
 * and FleetJson take, so the two closing reports agree. Zero counts stay in the tally to hold
 * their places and are dropped only when it is printed.
 */
#include "prftool/fleet/fleet_report.h"

#include <algorithm>

#include "prftool/views/json_writer.h"

namespace profkit {

// Even with showOutcome false, a failed result or one with empty text gets its outcome line, so
// that each file leaves at least one line.
std::string FleetLines(const std::string& path, const FleetResult& result, bool showOutcome) {
  std::string out;
  if (showOutcome || !result.ok || result.text.empty()) {
    out = path + ": " + result.outcome;
    if (result.outcome == "damaged" && !result.message.empty()) {
      out += " (" + result.message + ")";
    } else if (!result.message.empty()) {
      out += ": " + result.message;
    }
    out += '\n';
  }
  size_t at = 0;
  while (at < result.text.size()) {
    size_t end = result.text.find('\n', at);
    // A last line without a newline still counts: "a\nb" and "a\nb\n" both give two lines. A blank
    // line inside the text keeps its prefix.
    if (end == std::string::npos) end = result.text.size();
    out += path + ": " + result.text.substr(at, end - at) + '\n';
    at = end + 1;
  }
  return out;
}

std::vector<std::pair<std::string, size_t>> CountOutcomes(const std::vector<FleetResult>& results,
                                                          const std::vector<std::string>& order) {
  std::vector<std::pair<std::string, size_t>> counts;
  // Seeding with zeros fixes the printed order before any result is seen. An outcome not in order
  // is appended when first met, starting at 1.
  for (const std::string& o : order) counts.emplace_back(o, 0);
  for (const FleetResult& r : results) {
    auto it = std::find_if(counts.begin(), counts.end(),
                           [&](const auto& c) { return c.first == r.outcome; });
    if (it == counts.end()) {
      counts.emplace_back(r.outcome, 1);
    } else {
      ++it->second;
    }
  }
  return counts;
}

std::string FleetSummary(const std::vector<std::pair<std::string, size_t>>& counts, bool dryRun) {
  std::string out;
  for (const auto& [outcome, n] : counts) {
    if (n == 0) continue;
    // The separator depends on out, not on the index, so skipped zero counts leave no stray comma:
    // 3, 0 and 1 print as two entries.
    out += (out.empty() ? "" : ", ") + std::to_string(n) + " " + outcome;
  }
  if (out.empty()) out = "no files";
  if (dryRun) out += " (dry run: nothing written)";
  return out + '\n';
}

// paths and results run in parallel: entry i of one belongs to entry i of the other, so paths must
// be at least as long as results. Begin and end calls must stay paired, since the nesting of the
// output follows them.
std::string FleetJson(const std::string& command, bool dryRun,
                      const std::vector<std::string>& paths,
                      const std::vector<FleetResult>& results,
                      const std::vector<std::pair<std::string, size_t>>& counts) {
  JsonWriter w;
  JsonBeginObject(&w);
  JsonKey(&w, "format");
  JsonString(&w, "prftool-fleet");
  JsonKey(&w, "version");
  JsonNumber(&w, 1);
  JsonKey(&w, "command");
  JsonString(&w, command);
  JsonKey(&w, "dryRun");
  JsonBool(&w, dryRun);
  JsonKey(&w, "files");
  JsonBeginArray(&w);
  for (size_t i = 0; i < results.size(); ++i) {
    const FleetResult& r = results[i];
    JsonBeginObject(&w);
    JsonKey(&w, "path");
    JsonString(&w, paths[i]);
    JsonKey(&w, "outcome");
    JsonString(&w, r.outcome);
    JsonKey(&w, "status");
    JsonSigned(&w, r.status);
    JsonKey(&w, "message");
    JsonString(&w, r.message);
    JsonKey(&w, "output");
    JsonString(&w, r.text);
    JsonEndObject(&w);
  }
  JsonEndArray(&w);
  JsonKey(&w, "summary");
  JsonBeginObject(&w);
  for (const auto& [outcome, n] : counts) {
    if (n == 0) continue;
    JsonKey(&w, outcome);
    JsonNumber(&w, n);
  }
  JsonEndObject(&w);
  JsonEndObject(&w);
  return w.out.ends_with('\n') ? w.out : w.out + '\n';
}

}  // namespace profkit
