#include "host/host_run.h"

#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace profkit {


namespace {

constexpr char kConverterCommand[] = "PRFDOWN.EXE ";
constexpr char kConverterProgram[] = "prfdown";

// A directory passes the execute check too, but is no program to run.
bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string OwnDirectory() {
  std::vector<char> buffer(4096);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  std::string self(buffer.data(), static_cast<size_t>(n));
  size_t slash = self.rfind('/');
  return slash == std::string::npos ? std::string() : self.substr(0, slash);
}

// Beside the running program first, then PATH.
std::string FindConverter() {
  std::string own = OwnDirectory();
  if (!own.empty()) {
    std::string candidate = own + "/" + kConverterProgram;
    if (IsExecutableFile(candidate)) return candidate;
  }
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string dirs = path;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    // An empty entry would mean the working directory; a program is never taken from there.
    if (end > start) {
      std::string candidate = dirs.substr(start, end - start) + "/" + kConverterProgram;
      if (IsExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

int HostRunCommand(const char* commandLine) {
  const size_t prefix = sizeof kConverterCommand - 1;
  if (commandLine == nullptr || std::strlen(commandLine) < prefix ||
      ::strncasecmp(commandLine, kConverterCommand, prefix) != 0) {
    return HOST_RUN_NOT_STARTED;
  }
  std::string program = FindConverter();
  if (program.empty()) return HOST_RUN_NOT_STARTED;
  std::string name = kConverterProgram;
  std::string argument = commandLine + prefix;
  char* argv[] = {name.data(), argument.data(), nullptr};
  // A process started with SIGCHLD ignored (an inherited disposition) has its children
  // reaped at once, and waitpid could not report the status: the default handling is put
  // back for the run and the caller's restored after it.
  struct sigaction defaultChild {};
  defaultChild.sa_handler = SIG_DFL;
  sigemptyset(&defaultChild.sa_mask);
  struct sigaction callerChild {};
  ::sigaction(SIGCHLD, &defaultChild, &callerChild);
  pid_t pid = 0;
  int status = 0;
  bool waited = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0;
  while (waited && ::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) waited = false;
  }
  ::sigaction(SIGCHLD, &callerChild, nullptr);
  if (!waited) return HOST_RUN_NOT_STARTED;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return HOST_RUN_NOT_STARTED;
}

}  // namespace profkit
