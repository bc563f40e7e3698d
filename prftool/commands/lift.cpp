// prftool lift PREVIOUS NEW CLIENTDIR...: prflift's move of a client's two stored copies to
// a new boot drive, for each CLIENTDIR, up to --jobs at once (fleet_run.h). Each client is
// one run of the prflift installed beside prftool (else the one on PATH), so the bytes are
// the ones prflift writes; the line of each client says what it ended as:
//   CLIENTDIR: moved | unchanged | failed: PRFLIFT'S REASON
// then the summary; --json, --dry-run as for the other fleet forms (fleet.h): a dry run
// moves copies of ZEL/ZELINI.20 and ZEL/ZELSYINI.20 in a scratch directory and prints the
// diff of each copy. PREVIOUS and NEW are checked once, before any client is touched: each a
// letter A-Z or a-z, alone or followed by ":" or ":\"; anything else is a usage error.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>

#include "common/nls.h"
#include "prfdown/down_run.h"
#include "prftool/commands/commands.h"
#include "prftool/fleet/fleet_report.h"
#include "prftool/fleet/fleet_run.h"
#include "prftool/fleet/scratch_dir.h"

extern char** environ;

namespace profkit {


namespace {

constexpr const char* kCopies[] = {"ZELINI.20", "ZELSYINI.20"};

std::string NotADriveLetter(const std::string& arg) {
  if (arg.empty()) return "is empty";
  const unsigned char c = static_cast<unsigned char>(arg[0]);
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  const std::string rest = arg.substr(1);
  if (letter && (rest.empty() || rest == ":" || rest == ":\\")) return "";
  return "\"" + arg + "\" is not a drive letter";
}

// prflift beside the running program, else the name for PATH.
std::string PrfliftProgram() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0) {
    std::string self(buffer, static_cast<size_t>(n));
    const std::string beside = self.substr(0, self.rfind('/') + 1) + "prflift";
    if (::access(beside.c_str(), X_OK) == 0) return beside;
  }
  return "prflift";
}

// Runs prflift PREVIOUS NEW DIR; its standard error in *err.
int RunPrflift(const std::string& program, const std::string& previous, const std::string& next,
               const std::string& dir, std::string* err) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    *err = std::string("cannot start prflift: ") + std::strerror(errno);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::string d = dir.starts_with("-") ? "./" + dir : dir;
  std::vector<char*> argv = {const_cast<char*>("prflift"), const_cast<char*>(previous.c_str()),
                             const_cast<char*>(next.c_str()), d.data(), nullptr};
  pid_t pid = 0;
  const int spawned =
      program.find('/') != std::string::npos
          ? ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
          : ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    *err = "cannot run prflift (none beside prftool, none on PATH)";
    return -1;
  }
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    err->append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string LastLine(std::string text) {
  while (text.ends_with('\n')) text.pop_back();
  const size_t nl = text.rfind('\n');
  std::string line = nl == std::string::npos ? text : text.substr(nl + 1);
  if (line.starts_with("prflift: ")) line.erase(0, 9);
  return line;
}

std::string DiffOf(const std::string& dir, const std::string& before, const std::string& after) {
  const std::string beforePath = dir + "/before";
  {
    std::ofstream out(beforePath, std::ios::binary);
    out << before;
  }
  // A copy in the newer format is compared as the converter would leave it.
  if (before.size() >= 4 && before.compare(0, 4, "\xDD\xCC\xBB\xAA") == 0) {
    NlsInfo nls;
    InitNls(0, 0, &nls);
    (void)RunDown(nls, beforePath);
  }
  CommandArgs diff;
  diff.positional = {beforePath, after};
  std::istringstream in;
  std::ostringstream out, err;
  (void)RunDiff(diff, ToolIo{&in, &out, &err, false});
  ::unlink(beforePath.c_str());
  return out.str();
}

FleetResult LiftOne(const std::string& program, const CommandArgs& args, const std::string& dir) {
  const std::string& previous = args.positional[0];
  const std::string& next = args.positional[1];
  std::optional<std::string> before[2];
  for (size_t i = 0; i < 2; ++i) before[i] = ReadWholeFile(dir + "/ZEL/" + kCopies[i]);
  std::string where = dir;
  ScratchDir scratch;
  if (args.dryRun) {
    FleetResult r;
    std::string reason;
    if (!MakeScratch(&scratch, &reason) || ::mkdir((scratch.path + "/ZEL").c_str(), 0700) != 0) {
      RemoveScratch(scratch);
      r.outcome = "failed";
      r.status = 2;
      r.ok = false;
      r.message = reason.empty() ? "cannot make a scratch directory for the dry run" : reason;
      return r;
    }
    for (size_t i = 0; i < 2; ++i) {
      if (before[i]) (void)WriteSyncedFile(scratch.path + "/ZEL/" + kCopies[i], *before[i], 0600);
    }
    where = scratch.path;
  }
  std::string err;
  const int status = RunPrflift(program, previous, next, where, &err);
  FleetResult r;
  r.status = status;
  bool changed = false;
  for (size_t i = 0; i < 2; ++i) {
    const std::string path = where + "/ZEL/" + kCopies[i];
    const std::optional<std::string> after = ReadWholeFile(path);
    if (after == before[i]) continue;
    changed = true;
    if (args.dryRun && after && before[i]) {
      std::string diff = DiffOf(where, *before[i], path);
      size_t at = 0;
      while (at < diff.size()) {
        const size_t end = diff.find('\n', at);
        r.text += std::string(kCopies[i]) + ": " + diff.substr(at, end - at) + "\n";
        at = end == std::string::npos ? diff.size() : end + 1;
      }
    }
  }
  if (!r.text.empty()) r.text.pop_back();
  if (status == 0) {
    r.outcome = changed ? "moved" : "unchanged";
  } else {
    r.outcome = "failed";
    r.ok = false;
    r.message = LastLine(err);
    if (!scratch.path.empty()) {
      for (size_t at = r.message.find(scratch.path); at != std::string::npos;
           at = r.message.find(scratch.path)) {
        r.message.replace(at, scratch.path.size(), dir);
      }
    }
    if (r.message.empty()) r.message = "prflift ended with status " + std::to_string(status);
  }
  RemoveScratch(scratch);
  return r;
}

}  // namespace

int RunLift(const CommandArgs& args, const ToolIo& io) {
  for (size_t i : {0, 1}) {
    if (const std::string why = NotADriveLetter(args.positional[i]); !why.empty()) {
      ReportError(io, "",
                  std::string("lift: ") + (i == 0 ? "PREVIOUS " : "NEW ") + why +
                      ": give one letter A-Z or a-z (C, C: or C:\\); no client was touched");
      return kExitTrouble;
    }
  }
  const std::vector<std::string> dirs(args.positional.begin() + 2, args.positional.end());
  const std::string program = PrfliftProgram();
  std::vector<FleetResult> results(dirs.size());
  const auto done = [&](size_t i, const FleetResult& r) {
    results[i] = r;
    if (!args.json) {
      *io.out << FleetLines(dirs[i], r, true);
      io.out->flush();
    }
  };
  io.out->flush();
  io.err->flush();
  RunFleetItems(
      dirs.size(), args.jobs != 0 ? args.jobs : DefaultFleetJobs(),
      [&](size_t i) { return LiftOne(program, args, dirs[i]); }, done,
      ::isatty(STDERR_FILENO) == 1 ? STDERR_FILENO : -1);
  const auto counts = CountOutcomes(results, {"moved", "unchanged", "failed"});
  if (args.json) {
    *io.out << FleetJson("lift", args.dryRun, dirs, results, counts);
  } else {
    *io.out << FleetSummary(counts, args.dryRun);
  }
  for (const FleetResult& r : results) {
    if (!r.ok) return kExitFailed;
  }
  return kExitOk;
}

}  // namespace profkit
