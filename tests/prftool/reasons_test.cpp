// The reason each failure gives, end to end: for a command line and the files it meets, the
// exit status and the one line on standard error, and the wording the line used to have is
// gone (a reason that named the wrong thing, or sent the user to a command that cannot help).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/temp_dir.h"
#include "host/host_file.h"
#include "profile_image.h"
#include "run_tool.h"

namespace profkit {

namespace {

using namespace std::string_literals;

struct Files {
  std::string sound;      // [A] k = "v"
  std::string text;       // a text file of 600 bytes, no profile
  std::string newer;      // the newer format's magic and one record
  std::string truncated;  // a sound file cut short
  std::string resigned;   // a sound file whose signature alone was changed
};

Files MakeFiles(const TempDir& dir) {
  Files f{dir.File("c.ini"), dir.File("notes.txt"), dir.File("newer.ini"), dir.File("cut.ini"),
          dir.File("sig.ini")};
  const ProfileImage image =
      BuildImage({{"A", {{"k", "v\0"s}, {"long", std::string(700, 'x') + '\0'}}}});
  WriteFile(f.sound, image.bytes);
  std::string text;
  while (text.size() < 600) text += "[Section]\nName=some plain text in a file\n";
  WriteFile(f.text, text.substr(0, 600));
  WriteFile(f.newer,
            "\xDD\xCC\xBB\xAA"s + "APPN"s + std::string(12, '\0') + "\x02\0\0\0"s + "A\0"s);
  WriteFile(f.truncated, image.bytes.substr(0, image.bytes.size() - 300));
  std::string resigned = image.bytes;
  resigned[0] = 'P';
  WriteFile(f.resigned, resigned);
  return f;
}

TEST(Reasons, EachFailureSaysWhatFailedAndHowToGoOn) {
  TempDir dir;
  const Files f = MakeFiles(dir);
  const std::string cutEnd = std::to_string(GetU32(ReadFile(f.sound), 8));
  const std::string cutSize = std::to_string(ReadFile(f.truncated).size());
  const struct {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string err;     // the whole of standard error, or its first line (firstLine)
    std::string oldErr;  // what it must no longer say
    bool firstLine = false;
  } cases[] = {
      // Not a profile at all: no list of header problems, no repair.
      {{"check", f.text},
       "",
       2,
       "prftool: " + f.text + ": not a classic profile: no signature 0xFFFFFFFF at offset 0\n",
       "prftool repair"},
      {{"check", f.newer},
       "",
       2,
       "prftool: " + f.newer +
           ": not a classic profile but one in the newer record-tagged format: convert it with "
           "prfdown\n",
       "prftool repair"},
      // The signature alone: a damaged classic profile, which repair mends.
      {{"check", f.resigned}, "", 1, "", "not a classic profile"},
      // The application is what is missing, not the key.
      {{"get", f.sound, "NoApp", "Foo"},
       "",
       1,
       "prftool: " + f.sound + ": no application \"NoApp\"\n",
       "no key"},
      {{"get", f.sound, "A", "Foo"},
       "",
       1,
       "prftool: " + f.sound + ": no key \"Foo\" in application \"A\"\n",
       "no application"},
      // Blanks where the tabs belong.
      {{"apply", f.sound},
       "set A B C\n",
       2,
       "prftool: standard input: line 1: unknown operation \"set A B C\": the fields of a "
       "line are separated by tabs, not blanks; nothing applied\n",
       "expected set, data"},
      {{"apply", f.sound},
       "put\tA\tB\tC\n",
       2,
       "prftool: standard input: line 1: unknown operation \"put\" (expected set, data, delkey "
       "or delapp); nothing applied\n",
       "tabs"},
      // A cut file says how much is gone.
      {{"check", f.truncated},
       "",
       1,
       "offset 8: fileEnd " + cutEnd + " differs from the file length " + cutSize +
           "; truncated, 300 bytes missing\n",
       "",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const std::string before = ReadFile(c.args[1]);
    const ToolRun run = RunTool(c.args, c.input);
    EXPECT_EQ(run.status, c.status);
    // check's problems go to standard output; every other reason to standard error.
    const std::string& said = c.args[0] == "check" && c.status == 1 ? run.out : run.err;
    if (c.firstLine) {
      EXPECT_NE(said.find(c.err), std::string::npos) << said;
    } else {
      EXPECT_EQ(run.err, c.err);
    }
    if (!c.oldErr.empty()) {
      EXPECT_EQ((run.out + run.err).find(c.oldErr), std::string::npos);
    }
    EXPECT_EQ(ReadFile(c.args[1]), before) << "a failing command changed the file";
  }
}

// A file another program holds open for writing: who holds it, and that a retry will do.
TEST(Reasons, AFileInUseNamesItsHolderAndSaysToRetry) {
  TempDir dir;
  const std::string held = dir.File("lock.ini");
  ASSERT_EQ(RunTool({"set", held, "A", "k", "v"}).status, 0);
  HostOpenOptions options;
  options.access = HostAccess::kReadWrite;
  options.action = HostOpenAction::kOpenExisting;
  options.denyWrite = true;
  const HostOpenResult lock = HostOpen(held.c_str(), options);
  ASSERT_EQ(lock.error, HOST_OK);
  // The holder is this test; the system keeps the first 15 bytes of a program's name.
  const std::string holder = "(" + std::string("prftool_cli_test").substr(0, 15) + ", process " +
                             std::to_string(::getpid()) + "); try again once it is done";
  const ToolRun set = RunTool({"set", held, "A", "k", "w"});
  EXPECT_EQ(set.status, 2);
  EXPECT_EQ(set.err,
            "prftool: " + held + ": cannot be opened: in use by another program " + holder + "\n");
  const std::string script = dir.File("s.rc");
  WriteFile(script, "");
  const ProgramResult profgen =
      RunBuiltProgram(PROFKIT_BIN_DIR "/profgen", {held, script}, {}, dir.path.string());
  EXPECT_NE(profgen.err.find(held + ": cannot open the profile: in use by another program " +
                             holder + "; the profile is unchanged\n"),
            std::string::npos)
      << profgen.err;
  EXPECT_EQ(profgen.err.find("the file cannot be opened as a profile"), std::string::npos)
      << profgen.err;
  HostClose(lock.handle);
}

}  // namespace

}  // namespace profkit
