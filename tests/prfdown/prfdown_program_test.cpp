// End-to-end runs of the built program: exit status, the exact line on standard error,
// nothing on standard output, and the bytes of the files left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "temp_tree.h"

namespace profkit {

namespace {

using Files = std::map<std::string, Bytes>;

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs build/bin/<name> with args in directory dir; no shell, arguments as given.
ProgramRun RunProgram(const std::string& dir, const std::string& name,
                      const std::vector<std::string>& args) {
  std::string outFile = dir + "/../" + std::filesystem::path(dir).filename().string() + ".out";
  std::string errFile = dir + "/../" + std::filesystem::path(dir).filename().string() + ".err";
  std::string program = std::string(PROFKIT_BIN_DIR) + "/" + name;
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(dir.c_str()) != 0) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  ProgramRun run;
  int wstatus = 0;
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
    run.status = WEXITSTATUS(wstatus);
  }
  run.out = Slurp(outFile);
  run.err = Slurp(errFile);
  unlink(outFile.c_str());
  unlink(errFile.c_str());
  return run;
}

Bytes Original() {
  return NewerInput{}
      .App("ab")
      .Key("k", std::string("v\0", 2))
      .Key("kk", "xyz")
      .App("c")
      .Key("z", "1")
      .bytes;
}

// The same profile in the classic layout, worked out by hand.
Bytes Classic() {
  return HexBytes(
      "FFFFFFFF 14000000 9B000000 00000000 00000000"
      "68000000 2C000000 00000000 0300 0300 28000000 616200 00"
      "49000000 00000000 0200 0200 44000000 0200 0200 47000000 6B00 00 7600"
      "00000000 00000000 0300 0300 61000000 0300 0300 65000000 6B6B00 00 78797A"
      "00000000 7F000000 00000000 0200 0200 7C000000 6300 00"
      "00000000 00000000 0200 0200 97000000 0100 0100 9A000000 7A00 00 31");
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(tree.path.empty()); }
  ProgramRun Run(const std::vector<std::string>& args) {
    return RunProgram(tree.path.string(), "prfdown", args);
  }
  TempTree tree;
};

TEST_F(Program, ConvertsSilently) {
  tree.Put("user.ini", Original());
  ProgramRun run = Run({"user.ini"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(tree.Files(), (Files{{"user.ini", Classic()}}));
}

TEST_F(Program, SecondRunFailsAtTheMagicAndKeepsTheFile) {
  tree.Put("user.ini", Original());
  ASSERT_EQ(Run({"user.ini"}).status, 0);
  ProgramRun run = Run({"user.ini"});
  // The status stays that of a file not in the newer format; the line says it is done.
  EXPECT_EQ(run.status, 65);
  EXPECT_EQ(run.err, "prfdown: user.ini: already in the classic format: nothing to do\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(tree.Files(), (Files{{"user.ini", Classic()}}));
}

TEST_F(Program, FailuresGiveTheirStatusAndOneLine) {
  struct Case {
    const char* name;
    Files before;
    std::vector<std::string> args;
    int status;
    const char* err;
    Files after;
  };
  const Bytes oversized = NewerInput{}.App("a").Key("k", std::string(70000, 'v')).bytes;
  const Bytes badTag = NewerInput{}.App("a").Raw(Text("APPX")).bytes;
  const Case cases[] = {
      {"NoArgument", {}, {}, 64, "prfdown: no file named (usage: prfdown [--] FILE)\n", {}},
      {"OnlyTheSeparator",
       {},
       {"--"},
       64,
       "prfdown: no file named (usage: prfdown [--] FILE)\n",
       {}},
      {"TwoFiles",
       {{"user.ini", Original()}, {"b.ini", Original()}},
       {"user.ini", "b.ini"},
       64,
       "prfdown: one file at a time; extra argument: b.ini (usage: prfdown [--] FILE)\n",
       {{"user.ini", Original()}, {"b.ini", Original()}}},
      {"TwoFilesAfterTheSeparator",
       {{"user.ini", Original()}},
       {"--", "user.ini", "--also"},
       64,
       "prfdown: one file at a time; extra argument: --also (usage: prfdown [--] FILE)\n",
       {{"user.ini", Original()}}},
      {"Missing", {}, {"none.ini"}, 2, "prfdown: none.ini: cannot open: no such file\n", {}},
      {"MissingDirectory",
       {},
       {"nodir/user.ini"},
       2,
       "prfdown: nodir/user.ini: cannot open: no such file\n",
       {}},
      {"Empty",
       {{"user.ini", {}}},
       {"user.ini"},
       65,
       "prfdown: user.ini: not in the newer profile format: empty file\n",
       {{"user.ini", {}}}},
      // Side files of a run that died: the temporary file no run holds is removed, a
      // missing input is put back from a whole backup (one line says so), and the
      // conversion goes on.
      {"TempLeftOver",
       {{"user.ini", Original()}, {"user.!!!", Text("x")}},
       {"user.ini"},
       0,
       "",
       {{"user.ini", Classic()}}},
      {"OnlyTheBackupLeft",
       {{"user.@@@", Original()}, {"user.!!!", Classic()}},
       {"user.ini"},
       0,
       "prfdown: user.ini: missing; put back from its backup user.@@@, left by an interrupted "
       "conversion\n",
       {{"user.ini", Classic()}}},
      {"BackupNotAWholeProfile",
       {{"user.@@@", Text("b")}},
       {"user.ini"},
       2,
       "prfdown: user.ini: cannot open: no such file; its backup user.@@@ is not a whole "
       "profile in the newer format and is left as it is\n",
       {{"user.@@@", Text("b")}}},
      {"BadTag",
       {{"user.ini", badTag}},
       {"user.ini"},
       65,
       "prfdown: user.ini: in the newer format, damaged: record of tag 0x58505041 at offset "
       "26 where an application record must stand; the file is unchanged\n",
       {{"user.ini", badTag}}},
      {"ValueTooLong",
       {{"user.ini", oversized}},
       {"user.ini"},
       65,
       "prfdown: user.ini: cannot convert: value of 70000 bytes in the record at offset 26 is "
       "longer than the classic format holds (65535)\n",
       {{"user.ini", oversized}}},
      {"BackupLeftOver",
       {{"user.ini", Original()}, {"user.@@@", Text("b")}},
       {"user.ini"},
       5,
       "prfdown: user.ini: cannot rename it to the backup user.@@@: the backup name exists (left "
       "by an earlier run, or another conversion's); the file is unchanged\n",
       {{"user.ini", Original()}, {"user.@@@", Text("b")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(tree.path);
    std::filesystem::create_directory(tree.path);
    for (const auto& [name, bytes] : c.before) tree.Put(name, bytes);
    ProgramRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(tree.Files(), c.after);
  }
}

// A file prfdown will not convert says what it is: done already, damaged (in which format),
// no profile at all, a directory, a mistyped option. Statuses are those of before; the old
// wording ("not in the newer profile format" for all of them, "permission denied" for a
// directory) is gone.
TEST_F(Program, RefusalsSayWhatTheFileIs) {
  struct Case {
    const char* name;
    Files before;
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  const Bytes whole = Original();
  const Bytes cut(whole.begin(), whole.begin() + 10);
  Bytes badLength = Classic();
  badLength[8] = 0x90;  // fileEnd 0x90, the file 0x9B bytes long
  Bytes badLink = Classic();
  badLink[4] = 0xF0;  // firstApp past the end of the file
  Bytes badFree = Classic();
  badFree[12] = 0x05;  // freeBytes 5 with no free list
  const Case cases[] = {
      {"AlreadyClassic",
       {{"user.ini", Classic()}},
       {"user.ini"},
       65,
       "prfdown: user.ini: already in the classic format: nothing to do\n"},
      {"EmptyClassic",
       {{"user.ini", HexBytes("FFFFFFFF 00000000 14000000 00000000 00000000")}},
       {"user.ini"},
       65,
       "prfdown: user.ini: already in the classic format: nothing to do\n"},
      {"ClassicWrongLength",
       {{"user.ini", badLength}},
       {"user.ini"},
       65,
       "prfdown: user.ini: in the classic format, damaged: fileEnd 144 differs from the file "
       "length 155; nothing converted (prftool check says more)\n"},
      {"ClassicBrokenLink",
       {{"user.ini", badLink}},
       {"user.ini"},
       65,
       "prfdown: user.ini: in the classic format, damaged: its applications and keys do not "
       "hold together; nothing converted (prftool check says more)\n"},
      {"ClassicBrokenFreeList",
       {{"user.ini", badFree}},
       {"user.ini"},
       65,
       "prfdown: user.ini: in the classic format, damaged: its free list does not hold "
       "together; nothing converted (prftool check says more)\n"},
      {"ClassicHeaderCut",
       {{"user.ini", HexBytes("FFFFFFFF 14000000")}},
       {"user.ini"},
       65,
       "prfdown: user.ini: in the classic format, damaged: 8 bytes, shorter than the 20-byte "
       "header; nothing converted (prftool check says more)\n"},
      {"NewerTruncated",
       {{"user.ini", cut}},
       {"user.ini"},
       65,
       "prfdown: user.ini: in the newer format, damaged: record at offset 4 runs past the end "
       "of the file; the file is unchanged\n"},
      {"Text",
       {{"user.ini", Text("[Colors]\nWindow=1\n")}},
       {"user.ini"},
       65,
       "prfdown: user.ini: not a profile: neither the newer format's magic 0xAABBCCDD nor the "
       "classic signature 0xFFFFFFFF at offset 0\n"},
      {"TooShort",
       {{"user.ini", Text("abc")}},
       {"user.ini"},
       65,
       "prfdown: user.ini: not a profile: 3 bytes, too short for either format\n"},
      {"Directory",
       {{"dir.ini/inside", Text("x")}},
       {"dir.ini"},
       5,
       "prfdown: dir.ini: cannot open: it is a directory, not a profile file\n"},
      {"UnknownOption",
       {{"d", whole}},
       {"-r", "d"},
       64,
       "prfdown: unknown option -r (usage: prfdown [--] FILE)\n"},
      {"UnknownOptionAfterTheFile",
       {{"d", whole}},
       {"d", "--jobs"},
       64,
       "prfdown: unknown option --jobs (usage: prfdown [--] FILE)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(tree.path);
    std::filesystem::create_directory(tree.path);
    for (const auto& [name, bytes] : c.before) tree.Put(name, bytes);
    ProgramRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(tree.Files(), c.before) << "a refused file is left as it was, with no side file";
  }
}

// The side files stand beside the file, whatever "." its directories hold; a name without
// a "." gets the suffixes appended. The converted file and nothing else is left.
TEST_F(Program, SideFilesStayInTheFilesDirectory) {
  const char* const names[] = {"fleet.v2/c1/USER", "fleet.v2/c1/u.ini", "plain"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(tree.path);
    std::filesystem::create_directory(tree.path);
    tree.Put(name, Original());
    // A taken backup name shows where the run looks for it: in the file's own directory.
    const std::string dir = std::filesystem::path(name).parent_path().string();
    const std::string stem = std::filesystem::path(name).stem().string();
    const std::string backup = (dir.empty() ? "" : dir + "/") + stem + ".@@@";
    tree.Put(backup, Text("b"));
    ProgramRun run = Run({name});
    EXPECT_EQ(run.status, 5);
    EXPECT_NE(run.err.find("cannot rename it to the backup " + backup + ": the backup name exists"),
              std::string::npos)
        << run.err;
    std::filesystem::remove(tree.File(backup));
    run = Run({name});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(tree.Files(), (Files{{name, Classic()}}));
    EXPECT_FALSE(std::filesystem::exists(tree.File("fleet.!!!")));
  }
}

// A symbolic link, a pipe or a device at a side name is never opened, followed or removed:
// the run stops with 80 before it opens anything, and the link and what it names stay.
TEST_F(Program, SideNameThatIsNotAFileIsRefused) {
  for (const char* side : {"user.!!!", "user.@@@"}) {
    for (const char* kind : {"symlink", "dangling", "fifo", "link_to_device", "device"}) {
      SCOPED_TRACE(std::string(side) + " " + kind);
      std::filesystem::remove_all(tree.path);
      std::filesystem::create_directory(tree.path);
      tree.Put("user.ini", Original());
      tree.Put("target", Classic());
      const std::string at = tree.File(side);
      std::string what = "a symbolic link: refused, not followed";
      if (std::string(kind) == "symlink") {
        std::filesystem::create_symlink(tree.File("target"), at);
      } else if (std::string(kind) == "dangling") {
        std::filesystem::create_symlink(tree.File("none"), at);
      } else if (std::string(kind) == "fifo") {
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
        what = "not a regular file (a pipe, device or socket): refused, not opened";
      } else if (std::string(kind) == "device") {
        // The node of /dev/null; only a privileged run may make one.
        if (::mknod(at.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) != 0) continue;
        what = "not a regular file (a pipe, device or socket): refused, not opened";
      } else {
        std::filesystem::create_symlink("/dev/zero", at);
      }
      ProgramRun run = Run({"user.ini"});
      EXPECT_EQ(run.status, 80);
      const bool isTemp = std::string(side) == "user.!!!";
      EXPECT_EQ(run.err, std::string("prfdown: user.ini: the ") +
                             (isTemp ? "temporary" : "backup") + " name " + side + " is " + what +
                             ", left as it is; the file is unchanged\n");
      EXPECT_EQ(tree.Files(), (Files{{"user.ini", Original()}, {"target", Classic()}}));
      const auto type = std::filesystem::symlink_status(at).type();
      const std::string k = kind;
      EXPECT_EQ(type, k == "fifo"     ? std::filesystem::file_type::fifo
                      : k == "device" ? std::filesystem::file_type::character
                                      : std::filesystem::file_type::symlink);
    }
  }
}

// Two files of one directory whose names differ only after their last "." share their
// side names ("u.!!!", "u.@@@"). Converted at the same time, again and again: each run
// converts its file or stops cleanly (80: the temporary file is held; 5: the backup name
// is taken) with its file unchanged, and no byte of either is lost.
TEST_F(Program, ParallelRunsSharingSideNamesLoseNothing) {
  const Bytes other = NewerInput{}.App("other").Key("k", "v").bytes;
  int stopped = 0;
  for (int round = 0; round < 40; ++round) {
    std::filesystem::remove_all(tree.path);
    std::filesystem::create_directory(tree.path);
    tree.Put("u.ini", Original());
    tree.Put("u.dat", other);
    const std::string program = std::string(PROFKIT_BIN_DIR) + "/prfdown";
    pid_t pids[2];
    const char* names[2] = {"u.ini", "u.dat"};
    for (int i = 0; i < 2; ++i) {
      pids[i] = fork();
      if (pids[i] == 0) {
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull < 0 || dup2(devnull, 2) < 0 || chdir(tree.path.c_str()) != 0) _exit(127);
        execl(program.c_str(), program.c_str(), names[i], static_cast<char*>(nullptr));
        _exit(127);
      }
    }
    int status[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
      int w = 0;
      ASSERT_EQ(waitpid(pids[i], &w, 0), pids[i]);
      ASSERT_TRUE(WIFEXITED(w));
      status[i] = WEXITSTATUS(w);
    }
    const Files files = tree.Files();
    ASSERT_EQ(files.size(), 2u) << "round " << round << ": a side file stayed or a file went";
    const Bytes* before[2] = {nullptr, &other};
    Bytes originalBytes = Original();
    before[0] = &originalBytes;
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(std::string(names[i]) + " round " + std::to_string(round));
      ASSERT_EQ(files.count(names[i]), 1u);
      if (status[i] == 0) {
        std::vector<ClassicApp> apps;
        EXPECT_EQ(ReadConverted(files.at(names[i]), &apps), "");
      } else {
        EXPECT_TRUE(status[i] == 80 || status[i] == 5) << status[i];
        EXPECT_EQ(files.at(names[i]), *before[i]);
        ++stopped;
      }
    }
  }
  // Not asserted: whether the runs met at all is up to the scheduler.
  RecordProperty("stopped", stopped);
}

// A side file held by a running conversion (its deny-write lock, taken here as another
// run takes it) is left alone: two runs over one name stay apart.
TEST_F(Program, SideFilesHeldByAnotherRunStopTheRun) {
  struct Case {
    const char* name;
    Files before;
    const char* held;
    int status;
    const char* err;
  };
  const Case cases[] = {
      {"Temp",
       {{"user.ini", Original()}, {"user.!!!", Text("x")}},
       "user.!!!",
       80,
       "prfdown: user.ini: cannot create the temporary file user.!!!: file exists (another "
       "conversion is using it)\n"},
      // user.dat's conversion under way holds the same temporary name.
      {"TempOfAFileOfTheSameStem",
       {{"user.ini", Original()}, {"user.dat", Original()}, {"user.!!!", Text("x")}},
       "user.!!!",
       80,
       "prfdown: user.ini: cannot create the temporary file user.!!!: file exists (another "
       "conversion is using it)\n"},
      {"Backup",
       {{"user.@@@", Original()}},
       "user.@@@",
       32,
       "prfdown: user.ini: cannot open: no such file; its backup user.@@@ is held by a "
       "conversion under way\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(tree.path);
    std::filesystem::create_directory(tree.path);
    for (const auto& [name, bytes] : c.before) tree.Put(name, bytes);
    const int fd = ::open(tree.File(c.held).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    ProgramRun run = Run({"user.ini"});
    ::close(fd);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(tree.Files(), c.before);
  }
}

// `prftool check` on a name a conversion cut short left missing puts the backup back first
// and says so, then looks at the file (one in the newer format it names as such).
TEST_F(Program, CheckReportsAProfileLeftOnlyAsItsBackupAndWritesNothing) {
  if (!std::filesystem::exists(std::string(PROFKIT_BIN_DIR) + "/prftool")) {
    GTEST_SKIP() << "prftool not built";
  }
  tree.Put("user.@@@", Original());
  ProgramRun check = RunProgram(tree.path.string(), "prftool", {"check", "user.ini"});
  EXPECT_EQ(check.status, 2);
  EXPECT_EQ(check.err,
            "prftool: user.ini: missing; its backup user.@@@, left by an interrupted conversion, "
            "holds the whole profile in the newer format: the next prfdown run on this name puts "
            "it back and converts it\n");
  EXPECT_EQ(tree.Files(), (Files{{"user.@@@", Original()}}));
  // A backup that is not a whole profile is no profile of ours: said, and left alone too.
  Bytes half = Original();
  half.pop_back();
  tree.Put("half.@@@", half);
  check = RunProgram(tree.path.string(), "prftool", {"check", "half.ini"});
  EXPECT_EQ(check.status, 2);
  EXPECT_EQ(check.err,
            "prftool: half.ini: missing; its backup half.@@@ is not a whole profile in the newer "
            "format and is left as it is\n");
  std::filesystem::remove(tree.File("half.@@@"));
  // prfdown puts it back and converts it, as check said.
  ProgramRun down = Run({"user.ini"});
  EXPECT_EQ(down.status, 0) << down.err;
  EXPECT_EQ(tree.Files(), (Files{{"user.ini", Classic()}}));
}

TEST_F(Program, PathIsOneArgumentOfAnyLength) {
  // Blanks stay inside the one argument; no word splitting happens anywhere. "--" in front
  // of the name lets it start with a dash, "--help" included.
  std::string longDir;
  for (int i = 0; i < 6; ++i) longDir += std::string(40, static_cast<char>('a' + i)) + "/";
  const std::vector<std::string> cases[] = {
      {"my profile.ini"}, {longDir + "user.ini"}, {"--", "-dash.ini"}, {"--", "--help"}};
  for (const std::vector<std::string>& args : cases) {
    const std::string& name = args.back();
    SCOPED_TRACE(name);
    tree.Put(name, Original());
    ProgramRun run = Run(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(tree.Files().at(name), Classic());
  }
  EXPECT_GT((longDir + "user.ini").size(), 152u);
  EXPECT_EQ(tree.Files().size(), 4u);
}

// --help and --version alone are answered on standard output with status 0 and touch no
// file, also one of that name.
TEST_F(Program, HelpAndVersionAlone) {
  tree.Put("--help", Original());
  ProgramRun run = Run({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("usage: prfdown [--] FILE\n", 0), 0u) << run.out;
  EXPECT_EQ(run.err, "");
  run = Run({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "prfdown (profkit) 0.2.0\nwrites the classic profile format\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(tree.Files(), (Files{{"--help", Original()}}));
}

// The converted file is the profile engine's to update: its structural check passes, its
// values read back, and a write placed after the converter's layout leaves it sound.
TEST_F(Program, ConvertedFileIsSoundForTheProfileEngine) {
  if (!std::filesystem::exists(std::string(PROFKIT_BIN_DIR) + "/prftool")) {
    GTEST_SKIP() << "prftool is not built";
  }
  tree.Put("user.ini", Original());
  ASSERT_EQ(Run({"user.ini"}).status, 0);
  auto tool = [&](const std::vector<std::string>& args) {
    return RunProgram(tree.path.string(), "prftool", args);
  };
  ProgramRun check = tool({"check", "user.ini"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(tool({"get", "user.ini", "ab", "kk", "--hex"}).out, "78797a\n");
  EXPECT_EQ(tool({"get", "user.ini", "ab", "k", "--hex"}).out, "7600\n");
  EXPECT_EQ(tool({"set", "user.ini", "c", "z", "a longer value"}).status, 0);
  EXPECT_EQ(tool({"set", "user.ini", "new", "key", "v"}).status, 0);
  check = tool({"check", "user.ini"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(tool({"get", "user.ini", "c", "z"}).out, "a longer value");
  EXPECT_EQ(tool({"get", "user.ini", "new", "key"}).out, "v");
  EXPECT_EQ(tool({"get", "user.ini", "ab", "kk", "--hex"}).out, "78797a\n");
}

}  // namespace

}  // namespace profkit
