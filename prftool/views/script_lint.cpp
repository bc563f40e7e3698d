#include "prftool/views/script_lint.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "profgen/profgen_driver.h"
#include "profgen/run_result.h"
#include "profile/service/profile_service.h"

namespace profkit {

namespace {

// The failure that ended the run, as a line of lint.
std::string FailureLine(const ProfgenResult& run, const std::string& script) {
  if (!run.failurePlace.empty()) return run.failurePlace + ": error: " + run.failure;
  if (run.failure.rfind(script + ": ", 0) == 0) {
    return script + ": error: " + run.failure.substr(script.size() + 2);
  }
  return script + ": error: " + run.failure;
}

}  // namespace

LintResult LintScript(const std::string& script, bool update) {
  LintResult result;
  std::string dirTemplate = (std::getenv("TMPDIR") != nullptr && *std::getenv("TMPDIR") != '\0'
                                 ? std::string(std::getenv("TMPDIR"))
                                 : std::string("/tmp")) +
                            "/prftool-lint-XXXXXX";
  if (::mkdtemp(dirTemplate.data()) == nullptr) {
    result.reason = std::string("cannot make a scratch directory: ") + std::strerror(errno);
    return result;
  }
  const std::string dir = dirTemplate;
  const std::string profile = dir + "/new.ini";
  std::vector<std::string> args = {"profgen", profile};
  if (update) {
    const std::string emptyRc = dir + "/empty.rc";
    if (FILE* f = std::fopen(emptyRc.c_str(), "w")) std::fclose(f);
    args.push_back(emptyRc);
  }
  args.push_back(script);
  args.push_back("-V");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The run has an engine of its own: a failed run leaves the scratch profile open, with
  // changes held for it and write-through off; they end with that engine, before the
  // scratch directory goes, and prftool's own engine is as it was.
  ProfgenResult run;
  {
    const auto scratch = std::make_unique<Engine>();
    const EngineScope bound(*scratch);
    run = RunProfgen(static_cast<int>(args.size()), argv.data());
  }
  std::filesystem::remove_all(dir);

  result.ran = true;
  result.message = run.message;
  for (const ProfgenWarning& w : run.warnings) {
    result.lines.push_back(w.place + ": warning: " + w.text);
    ++result.warnings;
  }
  for (const ProfgenHeldWarnings& h : run.held) {
    result.lines.push_back(std::to_string(h.count) + " more warnings (" + h.kind + ") not shown");
  }
  if (run.message != 0) result.lines.push_back(FailureLine(run, script));
  return result;
}

}  // namespace profkit
