// The converter's run in-process: every failure point, through the host's fault seams or a
// real condition, with the status, the line it gives and the files it leaves.
#include "prfdown/down_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "host/host_fault.h"
#include "host/host_file.h"
#include "host/host_memory.h"
#include "prfdown/convert.h"
#include "prfdown/replace_file.h"
#include "temp_tree.h"

namespace profkit {

namespace {

using Files = std::map<std::string, Bytes>;

Bytes Original() {
  return NewerInput{}.App("ab").Key("k", "v").Key("kk", "xyz").App("c").Key("z", "1").bytes;
}

Bytes Converted() {
  Bytes in = Original();
  Bytes out(ConvertBound(in.size()));
  out.resize(Convert(NlsInfo{}, in.data(), in.size(), out.data(), out.size()));
  return out;
}

class DownRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tree.path.empty());
    HostFaultReset();
  }
  void TearDown() override { HostFaultReset(); }

  DownOutcome Down(const std::string& name) { return RunDown(NlsInfo{}, tree.File(name)); }

  TempTree tree;
};

struct FailureCase {
  const char* name;
  std::function<void(const TempTree&)> setUp;  // arms a fault or makes a real condition
  bool viaSeam;                                // the setup armed a seam that must fire
  int status;
  const char* reason;  // the message after "prfdown: <path>: ", up to its first ':' or ';'
  std::function<Files()> files;
};

class DownRunFails : public DownRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DownRunFails, LeavesTheDocumentedFiles) {
  const FailureCase& c = GetParam();
  tree.Put("user.ini", Original());
  c.setUp(tree);
  DownOutcome got = Down("user.ini");
  if (c.viaSeam) {
    EXPECT_TRUE(HostFaultFired());
  }
  EXPECT_EQ(got.status, c.status);
  std::string prefix = "prfdown: " + tree.File("user.ini") + ": ";
  ASSERT_EQ(got.message.substr(0, prefix.size()), prefix) << got.message;
  EXPECT_EQ(got.message.substr(prefix.size(), std::string(c.reason).size()), c.reason)
      << got.message;
  EXPECT_EQ(got.message.find('\n'), std::string::npos);
  HostFaultReset();
  EXPECT_EQ(tree.Files(), c.files());
}

void Arm(HostFaultOp op, uint32_t nth, HostFaultKind kind = HostFaultKind::kFail) {
  HostFaultArm(op, nth, kind);
}

// The input unchanged under its name, and the temporary file this run made removed again,
// so that the next run is not stopped by it.
Files InputOnly() {
  return {{"user.ini", Original()}};
}

INSTANTIATE_TEST_SUITE_P(
    Points, DownRunFails,
    ::testing::Values(
        FailureCase{"InputMissing",
                    [](const TempTree& t) { std::filesystem::remove(t.File("user.ini")); }, false,
                    2, "cannot open: no such file", [] { return Files{}; }},
        // The lock on the new temporary file fails: the file it made goes again, so that
        // the next run does not meet it.
        FailureCase{"TempLockFails", [](const TempTree&) { Arm(HostFaultOp::kLock, 2); }, true, 31,
                    "cannot create the temporary file", InputOnly},
        // A temporary file no run holds is stale; one that cannot be removed stops the run.
        FailureCase{"StaleTempCannotBeRemoved",
                    [](const TempTree& t) {
                      t.Put("user.!!!", Text("old"));
                      Arm(HostFaultOp::kDelete, 1);
                    },
                    true, 31, "cannot remove the temporary file",
                    [] {
                      return Files{{"user.ini", Original()}, {"user.!!!", Text("old")}};
                    }},
        // Only a regular file is ever taken for a stale one.
        FailureCase{
            "DirectoryAtTheTempName",
            [](const TempTree& t) { std::filesystem::create_directory(t.File("user.!!!")); }, false,
            80, "cannot create the temporary file", InputOnly},
        FailureCase{"TempOpenFails", [](const TempTree&) { Arm(HostFaultOp::kOpen, 2); }, true, 31,
                    "cannot create the temporary file", InputOnly},
        FailureCase{
            "Memory",
            [](const TempTree&) { HostFaultArm(HostFaultOp::kAllocate, 1, HostFaultKind::kFail); },
            false, 8, "cannot hold", InputOnly},
        FailureCase{"ReadFails", [](const TempTree&) { Arm(HostFaultOp::kRead, 1); }, true, 31,
                    "cannot read: general failure", InputOnly},
        FailureCase{"ReadShort",
                    [](const TempTree&) { Arm(HostFaultOp::kRead, 1, HostFaultKind::kShort); },
                    true, 31, "read only", InputOnly},
        FailureCase{"WrongMagic",
                    [](const TempTree& t) { t.Put("user.ini", Text("not a profile")); }, false, 65,
                    "not a profile",
                    [] {
                      return Files{{"user.ini", Text("not a profile")}};
                    }},
        // The temporary file cannot be removed again: the line says it stays.
        FailureCase{"TempDeleteFails",
                    [](const TempTree& t) {
                      t.Put("user.ini", Text("not a profile"));
                      Arm(HostFaultOp::kDelete, 1);
                    },
                    true, 65,
                    "not a profile: neither the newer format's magic 0xAABBCCDD nor the "
                    "classic signature 0xFFFFFFFF at offset 0; the temporary file ",
                    [] {
                      return Files{{"user.ini", Text("not a profile")}, {"user.!!!", {}}};
                    }},
        FailureCase{"WriteFails", [](const TempTree&) { Arm(HostFaultOp::kWrite, 1); }, true, 31,
                    "cannot write the temporary file", InputOnly},
        FailureCase{"WriteShort",
                    [](const TempTree&) { Arm(HostFaultOp::kWrite, 1, HostFaultKind::kShort); },
                    true, 112, "wrote only", InputOnly},
        // The bytes were handed over but cannot be known to be on disk: nothing is renamed.
        FailureCase{"FlushFails", [](const TempTree&) { Arm(HostFaultOp::kFlush, 1); }, true, 31,
                    "cannot put the temporary file", InputOnly},
        // The host refuses to rename over an existing name: a backup left by an earlier run.
        FailureCase{"BackupLeftOver", [](const TempTree& t) { t.Put("user.@@@", Text("old")); },
                    false, 5, "cannot rename it to the backup",
                    [] {
                      Files f = InputOnly();
                      f["user.@@@"] = Text("old");
                      return f;
                    }},
        FailureCase{"RenameInputFails", [](const TempTree&) { Arm(HostFaultOp::kRename, 1); }, true,
                    31, "cannot rename it to the backup", InputOnly},
        FailureCase{"RenameTempFails", [](const TempTree&) { Arm(HostFaultOp::kRename, 2); }, true,
                    31, "cannot rename the converted file",
                    [] {
                      return Files{{"user.@@@", Original()}, {"user.!!!", Converted()}};
                    }},
        FailureCase{"DeleteBackupFails", [](const TempTree&) { Arm(HostFaultOp::kDelete, 1); },
                    true, 31, "converted, but cannot delete the backup",
                    [] {
                      return Files{{"user.ini", Converted()}, {"user.@@@", Original()}};
                    }},
        // Everything is in place; only its survival of a crash is not known.
        FailureCase{"SyncDirectoryFails", [](const TempTree&) { Arm(HostFaultOp::kFlush, 2); },
                    true, 31, "converted, but cannot put the directory's new entries on disk",
                    [] {
                      return Files{{"user.ini", Converted()}};
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownRun, ConvertsInPlaceAndLeavesNothingElse) {
  tree.Put("user.ini", Original());
  DownOutcome got = Down("user.ini");
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.message, "");
  EXPECT_EQ(tree.Files(), (Files{{"user.ini", Converted()}}));
}

// A profile whose classic image takes several write pieces: all of them land in order, then
// the header's fileEnd (known only at the end) is written into the first piece, one flush
// follows; a short piece after full ones stops the run with what was stored so far.
TEST_F(DownRun, OutputOfSeveralPiecesIsWrittenWholeOrFailsAtTheShortPiece) {
  NewerInput big;
  big.App("big");
  const std::string value(60000, 'v');
  for (int i = 0; big.bytes.size() < 2 * size_t{REPLACE_WRITE_PIECE} + 12345; ++i) {
    big.Key("k" + std::to_string(i), value + std::to_string(i));
  }
  Bytes classic(ConvertBound(big.bytes.size()));
  classic.resize(
      Convert(NlsInfo{}, big.bytes.data(), big.bytes.size(), classic.data(), classic.size()));
  ASSERT_GT(classic.size(), 2 * size_t{REPLACE_WRITE_PIECE});

  tree.Put("user.ini", big.bytes);
  DownOutcome got = Down("user.ini");
  EXPECT_EQ(got.status, 0) << got.message;
  EXPECT_EQ(HostFaultCount(HostFaultOp::kWrite), 3u + 1u);
  // The temporary file's flush, then the directory's after the swap.
  EXPECT_EQ(HostFaultCount(HostFaultOp::kFlush), 1u + 1u);
  EXPECT_TRUE(tree.Files() == (Files{{"user.ini", classic}}));

  std::filesystem::remove(tree.File("user.ini"));
  tree.Put("user.ini", big.bytes);
  HostFaultReset();
  Arm(HostFaultOp::kWrite, 2, HostFaultKind::kShort);
  got = Down("user.ini");
  EXPECT_EQ(got.status, 112);
  size_t stored = REPLACE_WRITE_PIECE + REPLACE_WRITE_PIECE / 2;
  EXPECT_EQ(got.message, "prfdown: " + tree.File("user.ini") + ": wrote only " +
                             std::to_string(stored) + " of " + std::to_string(classic.size()) +
                             " bytes to the temporary file " + tree.File("user.!!!") +
                             "; the file is unchanged");
  EXPECT_EQ(HostFaultCount(HostFaultOp::kFlush), 0u);
  EXPECT_TRUE(tree.Files() == (Files{{"user.ini", big.bytes}}));
}

// The converted file replaces the input, so it keeps who may read it: a private profile
// stays private rather than taking the default permissions of a new file, the umask takes
// nothing away (0664 stays 0664 under umask 022), and run as root the owner and group stay.
TEST_F(DownRun, ConvertedFileKeepsThePermissionsOfTheInput) {
  namespace fs = std::filesystem;
  const mode_t saved = ::umask(022);
  const bool root = ::geteuid() == 0;
  for (fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::group_write | fs::perms::others_read}) {
    tree.Put("user.ini", Original());
    fs::permissions(tree.File("user.ini"), mode);
    if (root) {
      ASSERT_EQ(::chown(tree.File("user.ini").c_str(), 4321, 4322), 0);
    }
    DownOutcome got = Down("user.ini");
    ASSERT_EQ(got.status, 0) << got.message;
    EXPECT_EQ(fs::status(tree.File("user.ini")).permissions(), mode);
    if (root) {
      struct stat st {};
      ASSERT_EQ(::stat(tree.File("user.ini").c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, 4321u);
      EXPECT_EQ(st.st_gid, 4322u);
    }
    EXPECT_EQ(tree.Files(), (Files{{"user.ini", Converted()}}));
    fs::remove(tree.File("user.ini"));
  }
  ::umask(saved);
}

TEST_F(DownRun, SecondRunMeetsTheClassicFileAndChangesNothing) {
  tree.Put("user.ini", Original());
  ASSERT_EQ(Down("user.ini").status, 0);
  DownOutcome got = Down("user.ini");
  EXPECT_EQ(got.status, DOWN_BAD_FORMAT);
  EXPECT_EQ(got.message,
            "prfdown: " + tree.File("user.ini") + ": already in the classic format: nothing to do");
  EXPECT_EQ(tree.Files(), (Files{{"user.ini", Converted()}}));
  // Nothing left behind that would stop a later run.
  EXPECT_EQ(Down("user.ini").status, DOWN_BAD_FORMAT);
}

TEST_F(DownRun, InputHeldWithDenyWriteIsASharingViolation) {
  tree.Put("user.ini", Original());
  HostOpenOptions other;  // read/write with deny-write, as another converter holds it
  HostOpenResult held = HostOpen(tree.File("user.ini").c_str(), other);
  ASSERT_EQ(held.error, HOST_OK);
  DownOutcome got = Down("user.ini");
  HostClose(held.handle);
  EXPECT_EQ(got.status, 32);
  EXPECT_EQ(tree.Files(), (Files{{"user.ini", Original()}}));
}

TEST_F(DownRun, DotsInDirectoriesNeverPlaceTheSideFiles) {
  // The last "." of this path is in "/proc/..": the side files still go beside the file,
  // never to /proc/..!!!, where no one, root included, creates files. The input itself is
  // reached through /proc/.. = /.
  if (tree.path.string().find('.') != std::string::npos) GTEST_SKIP() << "dot in " << tree.path;
  tree.Put("user", Original());
  std::string path = "/proc/.." + tree.File("user");
  DownOutcome got = RunDown(NlsInfo{}, path);
  EXPECT_EQ(got.status, 0) << got.message;
  EXPECT_FALSE(std::filesystem::exists("/proc/..!!!"));
  EXPECT_EQ(tree.Files(), (Files{{"user", Converted()}}));
}

TEST_F(DownRun, DotInADirectoryKeepsTheSideFilesInIt) {
  tree.Put("data.old/user", Original());
  DownOutcome got = Down("data.old/user");
  EXPECT_EQ(got.status, 0) << got.message;
  EXPECT_EQ(tree.Files(), (Files{{"data.old/user", Converted()}}));
  // The renames touched one directory, synced once after the file's flush.
  EXPECT_EQ(HostFaultCount(HostFaultOp::kFlush), 1u + 1u);
  // The side files are data.old/user.!!! and .@@@: one held by another run there stops
  // this one; a file at the parent's data.!!! is none of its business.
  tree.Put("data.old/user", Original());
  HostOpenOptions other;
  other.action = HostOpenAction::kCreateNew;
  HostOpenResult held = HostOpen(tree.File("data.!!!").c_str(), other);
  ASSERT_EQ(held.error, HOST_OK);
  EXPECT_EQ(Down("data.old/user").status, 0);
  HostClose(held.handle);
  tree.Put("data.old/user", Original());
  held = HostOpen(tree.File("data.old/user.!!!").c_str(), other);
  ASSERT_EQ(held.error, HOST_OK);
  EXPECT_EQ(Down("data.old/user").status, 80);
  HostClose(held.handle);
}

TEST_F(DownRun, RecordFaultsAndOversizedContentAreRefusedAsMalformed) {
  struct Case {
    Bytes input;
    const char* reason;
  };
  const Case cases[] = {
      {Bytes{}, "not in the newer profile format: empty file"},
      {NewerInput{}.Key("k", "v").bytes,
       "in the newer format, damaged: record of tag 0x5659454B at offset 4 where an "
       "application record must stand; the file is unchanged"},
      {NewerInput{}.App("a").Key("k", "v").Raw(Text("APP")).bytes,
       "in the newer format, damaged: record at offset 57 runs past the end of the file; the "
       "file is unchanged"},
      {NewerInput{}.App("a").Key("big", std::string(65536, 'v')).bytes,
       "cannot convert: value of 65536 bytes in the record at offset 26 is longer than the "
       "classic format holds (65535)"},
      {NewerInput{}.App(std::string(65535, 'n')).bytes,
       "cannot convert: name of 65535 bytes in the record at offset 4 is longer than the "
       "classic format holds (65534)"},
      // The classic file would hold a name no reader accepts.
      {NewerInput{}.App("a").Key("k", "v").App(Text("b"), 'c').bytes,
       "in the newer format, damaged: name in the record at offset 57 does not end in NUL; the "
       "file is unchanged"},
  };
  for (const Case& c : cases) {
    tree.Put("user.ini", c.input);
    DownOutcome got = Down("user.ini");
    EXPECT_EQ(got.status, DOWN_BAD_FORMAT);
    EXPECT_EQ(got.message, "prfdown: " + tree.File("user.ini") + ": " + c.reason);
    EXPECT_EQ(tree.Files(), (Files{{"user.ini", c.input}}));
  }
}

// A profile of several read and write pieces with a fault found late: the status is the
// one the fault has when nothing else goes wrong, whatever was written before it, and the
// input is left unchanged with no temporary file.
TEST_F(DownRun, LateFaultsGiveTheirOwnStatusWhateverHappenedBefore) {
  NewerInput big;
  big.App("big");
  const std::string value(60000, 'v');
  for (int i = 0; big.bytes.size() < 3 * size_t{DOWN_READ_PIECE}; ++i) {
    big.Key("k" + std::to_string(i), value);
    if (i % 20 == 0) big.App("app" + std::to_string(i));
  }
  Bytes badEnd = big.bytes;
  const Bytes tag = Text("TEST");  // neither kind, where an application may start
  badEnd.insert(badEnd.end(), tag.begin(), tag.end());
  // The same tag in place of the first key: the fault is met in the first read piece.
  Bytes badStart = big.bytes;
  const size_t firstKey = 4 + NewerInput{}.App("big").bytes.size() - 4;
  std::copy(tag.begin(), tag.end(), badStart.begin() + static_cast<long>(firstKey));

  struct Case {
    const char* name;
    const Bytes* input;
    std::function<void()> arm;
    int status;
    std::string message;  // after "prfdown: <path>: "
  };
  Bytes classic(ConvertBound(big.bytes.size()));
  classic.resize(
      Convert(NlsInfo{}, big.bytes.data(), big.bytes.size(), classic.data(), classic.size()));
  ASSERT_FALSE(classic.empty());
  // The last write is the header's fileEnd, after the pieces (and the links of applications
  // larger than a piece): count them in a run without faults.
  tree.Put("user.ini", big.bytes);
  HostFaultReset();
  ASSERT_EQ(Down("user.ini").status, 0);
  ASSERT_TRUE(tree.Files() == (Files{{"user.ini", classic}}));
  const uint32_t lastWrite = HostFaultCount(HostFaultOp::kWrite);
  ASSERT_GT(lastWrite, (classic.size() + REPLACE_WRITE_PIECE - 1) / REPLACE_WRITE_PIECE);
  const std::string wrongTag = "in the newer format, damaged: record of tag 0x54534554 at offset " +
                               std::to_string(big.bytes.size()) +
                               " where an application record must stand; the file is unchanged";
  const Case cases[] = {
      // The input's fault comes before a failed write, as when the input was read first.
      {"BadTagAfterAFailedWrite", &badEnd, [] { Arm(HostFaultOp::kWrite, 1); }, 65, wrongTag},
      {"BadTagAfterAShortWrite", &badEnd,
       [] { Arm(HostFaultOp::kWrite, 1, HostFaultKind::kShort); }, 65, wrongTag},
      // A read failure anywhere comes before a fault of the input, also one met earlier.
      {"ReadFailsBeforeTheBadTag", &badEnd, [] { Arm(HostFaultOp::kRead, 3); }, 31,
       "cannot read: general failure"},
      {"ReadFailsAfterTheBadTag", &badStart, [] { Arm(HostFaultOp::kRead, 3); }, 31,
       "cannot read: general failure"},
      {"ReadShortAfterTheBadTag", &badStart,
       [] { Arm(HostFaultOp::kRead, 3, HostFaultKind::kShort); }, 31,
       "read only " + std::to_string(2 * DOWN_READ_PIECE + DOWN_READ_PIECE / 2) + " of " +
           std::to_string(big.bytes.size()) + " bytes"},
      {"BadTagAlone", &badStart, [] {}, 65,
       "in the newer format, damaged: record of tag 0x54534554 at offset " +
           std::to_string(firstKey) +
           " where an application record must stand; the file is "
           "unchanged"},
      // The last write sets the header's fileEnd; its failure is a write failure.
      {"HeaderWriteFails", &big.bytes, [&] { Arm(HostFaultOp::kWrite, lastWrite); }, 31,
       "cannot write the temporary file " + tree.File("user.!!!") +
           ": general failure; the file is unchanged"},
      {"HeaderWriteShort", &big.bytes,
       [&] { Arm(HostFaultOp::kWrite, lastWrite, HostFaultKind::kShort); }, 112,
       "cannot write the temporary file " + tree.File("user.!!!") +
           ": disk full; the file is unchanged"},
  };
  for (const Case& c : cases) {
    HostFaultReset();
    std::filesystem::remove(tree.File("user.ini"));
    tree.Put("user.ini", *c.input);
    c.arm();
    DownOutcome got = Down("user.ini");
    EXPECT_EQ(HostFaultFired(), std::string(c.name) != "BadTagAlone") << c.name;
    EXPECT_EQ(got.status, c.status) << c.name;
    EXPECT_EQ(got.message, "prfdown: " + tree.File("user.ini") + ": " + c.message) << c.name;
    HostFaultReset();
    EXPECT_TRUE(tree.Files() == (Files{{"user.ini", *c.input}})) << c.name;
  }
}

}  // namespace

}  // namespace profkit
