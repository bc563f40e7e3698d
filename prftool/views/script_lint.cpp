#include "prftool/views/script_lint.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "profgen/profgen_driver.h"

namespace {

// "SCRIPT:LINE:COLUMN: " at the start of text, with SCRIPT as given: its length, else 0.
size_t PlaceLength(const std::string& text, const std::string& script) {
  if (text.compare(0, script.size(), script) != 0) return 0;
  size_t i = script.size();
  for (int part = 0; part < 2; ++part) {
    if (i >= text.size() || text[i] != ':') return 0;
    const size_t digits = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits) return 0;
  }
  return text.compare(i, 2, ": ") == 0 ? i + 2 : 0;
}

// Runs PROFGEN over argv in this child of the lint; never returns.
[[noreturn]] void RunChild(std::vector<std::string> args, int errFd) {
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0 ||
      ::dup2(errFd, STDERR_FILENO) < 0) {
    ::_exit(127);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // PROFGEN's failures end the process themselves (with their message as status), through
  // exit, so that its exit handler writes what it holds into the scratch profile.
  std::exit(RunProfgen(static_cast<int>(args.size()), argv.data()));
}

}  // namespace

std::string LintLine(const std::string& profgenLine, const std::string& script,
                     const std::string& scratchProfile) {
  std::string line = profgenLine;
  if (line.rfind("profgen: ", 0) == 0) line.erase(0, 9);
  // What a failure adds about the profile it leaves (profgen/diagnostics.h) is about the
  // scratch profile, not the user's.
  for (const std::string& note :
       {"; the new profile " + scratchProfile +
            " stays behind with what was written before this point",
        std::string("; the profile is unchanged"),
        std::string("; the profile keeps the changes made before this point")}) {
    if (line.size() >= note.size() &&
        line.compare(line.size() - note.size(), note.size(), note) == 0) {
      line.erase(line.size() - note.size());
      break;
    }
  }
  const size_t place = PlaceLength(line, script);
  if (place != 0) {
    if (line.compare(place, 9, "warning: ") == 0) return line;
    return line.insert(place, "error: ");
  }
  if (line.find(" more warnings (") != std::string::npos) return line;
  if (line.rfind(script + ": ", 0) == 0) return line.insert(script.size() + 2, "error: ");
  return script + ": error: " + line;
}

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

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    result.reason = std::string("cannot make a pipe: ") + std::strerror(errno);
    std::filesystem::remove_all(dir);
    return result;
  }
  // What is buffered must not be written twice, by the child as well.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) RunChild(args, fds[1]);
  ::close(fds[1]);
  std::string err;
  if (child > 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      err.append(buffer, static_cast<size_t>(got));
    }
  }
  ::close(fds[0]);
  int status = 0;
  if (child < 0) {
    result.reason = std::string("cannot start profgen's reader: ") + std::strerror(errno);
  } else if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
             WEXITSTATUS(status) == 127) {
    result.reason = "profgen's reader did not finish";
  } else {
    result.ran = true;
    result.message = WEXITSTATUS(status);
  }
  std::filesystem::remove_all(dir);
  if (!result.ran) return result;
  for (size_t start = 0; start < err.size();) {
    size_t end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    const std::string line = LintLine(err.substr(start, end - start), script, profile);
    start = end + 1;
    if (line.find(": warning: ") != std::string::npos &&
        line.find(": error: ") == std::string::npos) {
      ++result.warnings;
    }
    result.lines.push_back(line);
  }
  return result;
}
