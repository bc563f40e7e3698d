/*
 * Spawns the tool with its standard streams redirected to files, waits for it to end, then reads
 * the results back. Input is written in full before the start and output is read only after the
 * exit, so there is no pipe that could fill up and block either side.
 */
#include "run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "../support/temp_dir.h"

extern char** environ;

namespace profkit {


std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string, with no error reported.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ToolRun RunTool(const std::vector<std::string>& args, const std::string& input,
                const std::string& outPath) {
  TempDir io;
  const std::string in = io.File("in"), err = io.File("err");
  const std::string out = outPath.empty() ? io.File("out") : outPath;
  WriteFile(in, input);
  const std::string program = std::string(PROFKIT_BIN_DIR) + "/prftool";
  // These pointers borrow from program and args, so both must stay alive and unmodified until
  // posix_spawn returns.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ToolRun run;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly; status keeps its -1 here.
  if (spawned != 0) {
    run.err = "cannot start " + program;
    return run;
  }
  int wstatus = 0;
  // A signal can interrupt the wait, which is then simply repeated.
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  if (outPath.empty()) run.out = ReadFile(out);
  run.err = ReadFile(err);
  return run;
}

}  // namespace profkit
