// Runs the built prftool (PROFKIT_BIN_DIR/prftool) as a child process, without a shell:
// standard input from a string, standard output and error captured, the exit status
// returned. For the end-to-end tests.
#pragma once

#include <string>
#include <vector>

namespace profkit {

struct ToolRun {
  int status = -1;  // exit status; -1 when the child did not exit normally
  std::string out;
  std::string err;
};

// outPath, when given, is opened as standard output instead of a capture file (run.out is
// then empty), for example /dev/full.
ToolRun RunTool(const std::vector<std::string>& args, const std::string& input = "",
                const std::string& outPath = "");

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace profkit
