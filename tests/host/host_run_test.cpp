// The command interpreter stand-in: which program runs, with which one argument, and what
// status comes back. A stand-in prfdown script on PATH records its arguments; the test
// program's own directory holds no prfdown, so PATH decides.
#include "host/host_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/bytes.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

class HostRunTest : public ::testing::Test {
 protected:
  // A prfdown in dir that writes its argument count and arguments, one a line, to the file
  // named by RUN_RECORD, then ends as body says.
  void MakeConverter(const std::string& dir, const std::string& body) {
    std::string path = dir + "/prfdown";
    std::ofstream script(path);
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$RUN_RECORD\"\n" << body << "\n";
    script.close();
    ::chmod(path.c_str(), 0755);
  }
  std::string Record() {
    Bytes bytes = ReadFileBytes(record_);
    return std::string(bytes.begin(), bytes.end());
  }

  TempDir dir_;
  std::string record_ = dir_.File("record");
  EnvGuard recordVar_{"RUN_RECORD", record_.c_str()};
  EnvGuard path_{"PATH", (dir_.path.string() + ":/usr/bin:/bin").c_str()};
};

TEST_F(HostRunTest, PassesEverythingAfterTheBlankAsOneArgument) {
  MakeConverter(dir_.path.string(), "exit 0");
  for (const char* argument : {"x.ini", "my profile.ini", "  two  blanks ", "a\"b'c\\d",
                               "*.ini;$(touch pwned)|>out", ""}) {
    std::remove(record_.c_str());
    EXPECT_EQ(0, HostRunCommand((std::string("PRFDOWN.EXE ") + argument).c_str()));
    EXPECT_EQ("1\n" + std::string(argument) + "\n", Record()) << argument;
  }
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  // The program name matches in any case.
  EXPECT_EQ(0, HostRunCommand("prfdown.exe lower.ini"));
  EXPECT_EQ("1\nlower.ini\n", Record());
}

TEST_F(HostRunTest, ReturnsTheProgramsStatus) {
  struct Case {
    const char* body;
    int status;
  };
  for (const Case& c : {Case{"exit 0", 0}, Case{"exit 3", 3}, Case{"exit 65", 65},
                        Case{"exit 255", 255}, Case{"kill -9 $$", 128 + 9}}) {
    MakeConverter(dir_.path.string(), c.body);
    EXPECT_EQ(c.status, HostRunCommand("PRFDOWN.EXE x.ini")) << c.body;
  }
}

// A program started with SIGCHLD ignored (inherited from its parent) still gets the
// converter's status, and keeps its own disposition afterwards.
TEST_F(HostRunTest, StatusArrivesAlsoWhenChildSignalsAreIgnored) {
  MakeConverter(dir_.path.string(), "exit 0");
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(0, ::sigaction(SIGCHLD, &ignore, &before));
  EXPECT_EQ(0, HostRunCommand("PRFDOWN.EXE x.ini"));
  MakeConverter(dir_.path.string(), "exit 3");
  EXPECT_EQ(3, HostRunCommand("PRFDOWN.EXE x.ini"));
  struct sigaction after {};
  ::sigaction(SIGCHLD, &before, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
}

TEST_F(HostRunTest, UnknownCommandsAndMissingProgramsAreNotStarted) {
  MakeConverter(dir_.path.string(), "exit 0");
  for (const char* line : {"PRFDOWN.EXE", "PRFDOWN.EXEx.ini", "OTHER.EXE x.ini",
                           " PRFDOWN.EXE x.ini", "PRFDOWN x.ini", ""}) {
    std::remove(record_.c_str());
    EXPECT_EQ(HOST_RUN_NOT_STARTED, HostRunCommand(line)) << line;
    EXPECT_FALSE(std::filesystem::exists(record_)) << line;
  }
  EXPECT_EQ(HOST_RUN_NOT_STARTED, HostRunCommand(nullptr));
  {
    EnvGuard noPath("PATH", "/nonexistent");
    EXPECT_EQ(HOST_RUN_NOT_STARTED, HostRunCommand("PRFDOWN.EXE x.ini"));
  }
  // A prfdown that cannot be executed is passed over.
  ::chmod(dir_.File("prfdown").c_str(), 0644);
  EXPECT_EQ(HOST_RUN_NOT_STARTED, HostRunCommand("PRFDOWN.EXE x.ini"));
}

// An empty PATH entry would mean the working directory: a prfdown there is never run.
TEST_F(HostRunTest, WorkingDirectoryIsNotSearched) {
  MakeConverter(dir_.path.string(), "exit 0");
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path);
  int status = 0;
  {
    EnvGuard emptyEntries("PATH", ":/nonexistent:");
    status = HostRunCommand("PRFDOWN.EXE x.ini");
  }
  std::filesystem::current_path(before);
  EXPECT_EQ(HOST_RUN_NOT_STARTED, status);
}

// Only a regular executable file is the program: a directory named prfdown (a source tree on
// PATH has one) is passed over and the search goes on.
TEST_F(HostRunTest, DirectoryNamedLikeTheProgramIsPassedOver) {
  TempDir tree;
  std::filesystem::create_directory(tree.File("prfdown"));
  MakeConverter(dir_.path.string(), "exit 0");
  EnvGuard path("PATH", (tree.path.string() + ":" + dir_.path.string()).c_str());
  EXPECT_EQ(0, HostRunCommand("PRFDOWN.EXE x.ini"));
  EXPECT_EQ("1\nx.ini\n", Record());
}

}  // namespace

}  // namespace profkit
