#include "host/host_program_info.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host_error.h"
#include "host/host_error_name.h"
#include "profkit_version.h"

namespace profkit {

std::string VersionText(const ProgramInfoText& info) {
  return std::string(info.name) + " (profkit) " + PROFKIT_VERSION + "\n" + info.writes + "\n";
}

int AnswerInfoRequest(int argc, char** argv, const ProgramInfoText& info) {
  if (argc != 2) return -1;
  std::string text;
  if (std::strcmp(argv[1], "--help") == 0) {
    text = info.help;
  } else if (std::strcmp(argv[1], "--version") == 0) {
    text = VersionText(info);
  } else {
    return -1;
  }
  errno = 0;
  // The flush is part of the test because fwrite may only have filled the buffer.
  const bool written =
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  if (written) return 0;
  std::fprintf(stderr, "%s: standard output: cannot write: %s\n", info.name,
               HostErrorName(HostErrorFromErrno(errno)).c_str());
  return 2;
}

int FinishStandardOutput(const char* name, int status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  // The stream's error flag stays set after an earlier failed write, which a later successful
  // flush would not reveal.
  if (flushed && std::ferror(stdout) == 0) return status;
  // With only that old flag set, errno is still 0, so EIO stands in.
  const int err = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "%s: standard output: cannot write: %s\n", name,
               HostErrorName(HostErrorFromErrno(err)).c_str());
  return status == 0 ? 2 : status;
}

}  // namespace profkit
