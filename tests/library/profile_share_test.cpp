// Read-only opens and shared readers through libprofkit's public API: a reader needs only
// read access (an unprivileged user opens a file it may not write), readers in different
// processes share the file while an editor has it alone, a journal a reader cannot recover
// is read through and left as it is, and the same file under other names in one process is
// one file (readers share it, an editor is refused in words naming this process).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "access/file_bytes.h"
#include "host/host_fault.h"
#include "host/host_file.h"
#include "profkit/profkit.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

using profkit::Access;
using profkit::Profile;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a child's open came to, as its exit status.
enum Outcome : int {
  kReadV = 0,       // opened, and A/k reads "v"
  kInUse = 1,       // refused: in use by another program
  kOtherError = 2,  // refused for another reason
  kWrongValue = 3,  // opened, but A/k is not "v"
  kNoUser = 77,     // could not become the unprivileged user
};

// Opens path in a forked child (as the unprivileged user when asked) and reads A/k.
int OpenInChild(const std::string& path, Access access, bool unprivileged = false,
                const std::string& want = "v") {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int status = kOtherError;
    if (unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(kNoUser);
    }
    try {
      Profile p = Profile::Open(path, access);
      status = p.GetText("A", "k") == want ? kReadV : kWrongValue;
    } catch (const profkit::Error& e) {
      status = std::string(e.what()).find("in use by another program") != std::string::npos
                   ? kInUse
                   : kOtherError;
    }
    ::_exit(status);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const profkit::Error& e) {
    return e.what();
  }
  return "";
}

class ProfileShare : public ::testing::Test {
 protected:
  void SetUp() override {
    // The unprivileged user must reach the file: the directory is searchable by all.
    std::filesystem::permissions(dir.path, std::filesystem::perms(0755));
    Profile p = Profile::Open(file, Access::kEdit);
    p.SetText("A", "k", "v");
  }
  void TearDown() override { HostFaultReset(); }
  TempDir dir;
  std::string file = dir.File("desk.ini");
};

// A file its reader may not write opens for reading, reads, and stays as it was; editing it
// is refused.
TEST_F(ProfileShare, AReaderNeedsOnlyReadAccess) {
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  const std::string before = Slurp(file);
  if (::geteuid() != 0) {
    Profile p = Profile::Open(file);
    EXPECT_EQ(p.GetText("A", "k"), "v");
    EXPECT_NE(ErrorOf([&] { Profile::Open(file, Access::kEdit); }).find("permission denied"),
              std::string::npos);
  } else {
    const int read = OpenInChild(file, Access::kRead, true);
    if (read == kNoUser) GTEST_SKIP() << "cannot become user 65534 (setuid refused)";
    EXPECT_EQ(read, kReadV);
    EXPECT_EQ(OpenInChild(file, Access::kEdit, true), kOtherError);
  }
  EXPECT_EQ(Slurp(file), before);
}

// Readers share the file, in this process and in others, and the file's bytes stay as they
// are; an editor of another process is refused while any reader holds it.
TEST_F(ProfileShare, ReadersShareAndAnEditorWaitsForNone) {
  const std::string before = Slurp(file);
  {
    Profile first = Profile::Open(file);
    Profile second = Profile::Open(file);
    EXPECT_EQ(first.GetText("A", "k"), "v");
    EXPECT_EQ(OpenInChild(file, Access::kRead), kReadV);
    EXPECT_EQ(OpenInChild(file, Access::kEdit), kInUse);
    EXPECT_EQ(second.GetText("A", "k"), "v");
  }
  EXPECT_EQ(Slurp(file), before);
  EXPECT_EQ(OpenInChild(file, Access::kEdit), kReadV);
}

// Reader and editor in two processes, both ways round: the second is refused, "in use",
// until the first closes.
TEST_F(ProfileShare, AReaderAndAnEditorExcludeEachOther) {
  const struct {
    Access first;
    Access second;
  } cases[] = {{Access::kRead, Access::kEdit},
               {Access::kEdit, Access::kRead},
               {Access::kEdit, Access::kEdit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first == Access::kRead ? "read" : "edit") + " then " +
                 (c.second == Access::kRead ? "read" : "edit"));
    {
      Profile held = Profile::Open(file, c.first);
      EXPECT_EQ(OpenInChild(file, c.second), kInUse);
      EXPECT_EQ(held.GetText("A", "k"), "v");
    }
    EXPECT_EQ(OpenInChild(file, c.second), kReadV);
  }
}

// In one process, the same file under another spelling, through a symbolic link or a hard
// link is the same file: a second reader shares it; an editor beside a reader, or anything
// beside an editor, is refused in words that name this process; once the first closes,
// the second opens.
TEST_F(ProfileShare, OtherNamesOfTheSameFileInOneProcess) {
  const std::string link = dir.File("link.ini");
  const std::string hard = dir.File("hard.ini");
  std::filesystem::create_symlink(file, link);
  std::filesystem::create_hard_link(file, hard);
  const std::string dotted = (dir.path / "." / "desk.ini").string();
  const std::string relative =
      std::filesystem::relative(file, std::filesystem::current_path()).string();
  const std::string readHere = "this process has it open for reading in another Profile";
  const std::string editHere = "this process has it open for editing in another Profile";
  const struct {
    Access first;
    Access second;
    std::string refusal;  // "": the second shares the file
  } cases[] = {
      {Access::kRead, Access::kRead, ""},
      {Access::kRead, Access::kEdit, readHere},
      {Access::kEdit, Access::kRead, editHere},
      {Access::kEdit, Access::kEdit, editHere},
  };
  for (const std::string& name : {dotted, relative, link, hard}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(name + (c.first == Access::kRead ? " read" : " edit") +
                   (c.second == Access::kRead ? " read" : " edit"));
      {
        Profile first = Profile::Open(file, c.first);
        if (c.refusal.empty()) {
          Profile second = Profile::Open(name, c.second);
          EXPECT_EQ(second.GetText("A", "k"), "v");
        } else {
          const std::string e = ErrorOf([&] { Profile::Open(name, c.second); });
          EXPECT_NE(e.find(name + ": "), std::string::npos) << e;
          EXPECT_NE(e.find(c.refusal), std::string::npos) << e;
          EXPECT_EQ(e.find("another program"), std::string::npos) << e;
        }
        EXPECT_EQ(first.GetText("A", "k"), "v");
      }
      Profile again = Profile::Open(name, c.second);
      EXPECT_EQ(again.GetText("A", "k"), "v");
    }
  }
}

// Leaves a valid journal beside file and a torn file under it: an edit of A/k killed after
// its journal was synced, before the file was written, and then the bytes of the file's
// header that the journal holds spoilt as a write cut short would. False when no cut point
// gave such a journal.
bool LeaveJournal(const std::string& file) {
  for (uint32_t nth = 1; nth < 8; ++nth) {
    const std::string before = Slurp(file);
    const pid_t pid = ::fork();
    if (pid == 0) {
      Profile p = Profile::Open(file, Access::kEdit);
      HostFaultReset();
      HostFaultArm(HostFaultOp::kWrite, nth, HostFaultKind::kKill);
      p.SetText("A", "k", std::string(300, 'w'));
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const FileBytes view = ReadProfileBytes(file.c_str(), JournalMode::kView);
    if (view.journal.state == JournalState::kValid && view.bytes == before) {
      std::string torn = before;
      for (size_t i = 8; i < 20; ++i) torn[i] = '\xff';
      std::ofstream(file, std::ios::binary | std::ios::trunc) << torn;
      return ReadProfileBytes(file.c_str(), JournalMode::kView).bytes == before;
    }
    // Not such a cut: the next edit's open recovers what is left, and A/k is "v" again.
    Profile p = Profile::Open(file, Access::kEdit);
    p.SetText("A", "k", "v");
  }
  return false;
}

// A reader that cannot take the exclusive lock (this user may not write the file, or
// another program holds it shared) reads through the waiting journal and writes nothing;
// a reader that can take it recovers the file first.
TEST_F(ProfileShare, AJournalAReaderCannotRecoverIsReadThrough) {
  ASSERT_TRUE(LeaveJournal(file)) << "no cut point left a journal";
  const std::string journal = file + "-journal";
  const std::string cut = Slurp(file);
  const std::string journalBytes = Slurp(journal);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    const int read = OpenInChild(file, Access::kRead, true);
    if (read != kNoUser) {
      EXPECT_EQ(read, kReadV);
      EXPECT_EQ(Slurp(file), cut);
      EXPECT_EQ(Slurp(journal), journalBytes);
    }
  }
  {
    // Another program's reader holds the shared lock.
    HostOpenOptions options;
    options.access = HostAccess::kReadOnly;
    options.denyWrite = true;
    const HostOpenResult other = HostOpen(file.c_str(), options);
    ASSERT_EQ(other.error, HOST_OK);
    {
      Profile p = Profile::Open(file);
      EXPECT_EQ(p.GetText("A", "k"), "v");
      EXPECT_EQ(p.Check().size(), 0u);
    }
    EXPECT_EQ(Slurp(file), cut);
    EXPECT_EQ(Slurp(journal), journalBytes);
    HostClose(other.handle);
  }
  Profile p = Profile::Open(file);
  EXPECT_EQ(p.GetText("A", "k"), "v");
  EXPECT_FALSE(std::filesystem::exists(journal));
}

}  // namespace

}  // namespace profkit
