// The host's profile services over real files: open (existing, missing, refused), queries
// and name lists, writes and deletes, write-back at close only when changed and in the
// format of the host level, the two named profiles, and failures of the write-back that
// must leave the original file as it was.
#include "host/host_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "host/host_fault.h"
#include "host/host_file.h"
#include "host/host_memory.h"
#include "host/host_profile_classic.h"
#include "host/host_profile_file.h"
#include "host/host_profile_newer.h"
#include "support/bytes.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

constexpr HostAnchor kAnchor = 1;

Bytes Encode(const HostProfileData& data, bool newer) {
  HostBlock out;
  EXPECT_EQ(HostProfileStatus::kOk,
            newer ? EncodeNewerProfile(data, &out) : EncodeClassicProfile(data, &out));
  return out;
}

HostProfileData Decode(const Bytes& file) {
  HostProfileData data;
  EXPECT_EQ(HostProfileStatus::kOk, DecodeProfileImage(file.data(), file.size(), &data));
  return data;
}

// Display = {Mode: "VGA\0", Depth: 0x10 0x00}, Fonts = {Sans: "s.fon\0"}
HostProfileData Sample() {
  HostProfileData data;
  data.apps.push_back({"Display", {{"Mode", {'V', 'G', 'A', 0}}, {"Depth", {0x10, 0x00}}}});
  data.apps.push_back({"Fonts", {{"Sans", {'s', '.', 'f', 'o', 'n', 0}}}});
  return data;
}

std::string List(const char* bytes, size_t length) {
  return std::string(bytes, length);
}

ino_t Inode(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class HostProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HostFaultReset();
    path_ = dir_.File("p.ini");
  }
  void TearDown() override { HostFaultReset(); }
  // The names in the directory besides the profile: a write-back leaves none behind.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  HostProfile OpenSample(bool newer) {
    EXPECT_TRUE(WriteFileBytes(path_, Encode(Sample(), newer)));
    HostProfile profile = HostOpenProfile(kAnchor, path_.c_str());
    EXPECT_NE(0u, profile);
    return profile;
  }

  TempDir dir_;
  std::string path_;
  EnvGuard level_{"ZEL_VERSION", "20.10"};
};

TEST_F(HostProfileTest, ReadsBothFormatsThroughTheQueries) {
  for (bool newer : {false, true}) {
    HostProfile profile = OpenSample(newer);
    uint32_t size = 99;
    EXPECT_TRUE(HostQueryProfileSize(profile, "Display", "Depth", &size));
    EXPECT_EQ(2u, size);
    char buffer[64];
    uint32_t length = sizeof buffer;
    EXPECT_TRUE(HostQueryProfileData(profile, "Display", "Mode", buffer, &length));
    EXPECT_EQ(std::string("VGA", 4), List(buffer, length));
    EXPECT_EQ(6u, HostQueryProfileString(profile, "Fonts", "Sans", nullptr, buffer, 64));
    EXPECT_STREQ("s.fon", buffer);
    EXPECT_TRUE(HostCloseProfile(profile));
  }
}

TEST_F(HostProfileTest, NameListsAreNulSeparatedAndEndedByAnEmptyName) {
  HostProfile profile = OpenSample(false);
  char buffer[64];
  uint32_t size = 0;
  EXPECT_TRUE(HostQueryProfileSize(profile, nullptr, nullptr, &size));
  EXPECT_EQ(15u, size);
  uint32_t length = sizeof buffer;
  EXPECT_TRUE(HostQueryProfileData(profile, nullptr, nullptr, buffer, &length));
  EXPECT_EQ(std::string("Display\0Fonts\0\0", 15), List(buffer, length));
  EXPECT_TRUE(HostQueryProfileSize(profile, "Display", nullptr, &size));
  EXPECT_EQ(12u, size);
  length = sizeof buffer;
  EXPECT_TRUE(HostQueryProfileData(profile, "Display", nullptr, buffer, &length));
  EXPECT_EQ(std::string("Mode\0Depth\0\0", 12), List(buffer, length));
  // The string query gives the same list (PRFLIFT-style callers use either).
  EXPECT_EQ(15u, HostQueryProfileString(profile, nullptr, nullptr, nullptr, buffer, 64));
  EXPECT_EQ(std::string("Display\0Fonts\0\0", 15), List(buffer, 15));
  EXPECT_TRUE(HostCloseProfile(profile));
}

// A list cut to a small buffer holds only whole names and still ends with the empty name.
TEST_F(HostProfileTest, ListsCutToTheBufferKeepWholeNames) {
  HostProfile profile = OpenSample(false);
  struct Case {
    uint32_t capacity;
    std::string want;
  };
  for (const Case& c :
       {Case{1, std::string("\0", 1)}, Case{8, std::string("\0", 1)},
        Case{9, std::string("Display\0\0", 9)}, Case{14, std::string("Display\0\0", 9)},
        Case{15, std::string("Display\0Fonts\0\0", 15)},
        Case{40, std::string("Display\0Fonts\0\0", 15)}}) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    uint32_t length = c.capacity;
    EXPECT_TRUE(HostQueryProfileData(profile, nullptr, nullptr, buffer, &length));
    EXPECT_EQ(c.want, List(buffer, length)) << c.capacity;
    EXPECT_EQ('x', buffer[c.capacity]) << "wrote past the buffer at " << c.capacity;
  }
  uint32_t length = 0;
  char one[1];
  EXPECT_FALSE(HostQueryProfileData(profile, nullptr, nullptr, one, &length));
  EXPECT_EQ(HostProfileStatus::kBufferTooSmall, HostProfileLastError());
  EXPECT_TRUE(HostCloseProfile(profile));
}

TEST_F(HostProfileTest, ValueQueriesNeverCutAValueButStringsAreCut) {
  HostProfile profile = OpenSample(false);
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  uint32_t length = 3;
  EXPECT_FALSE(HostQueryProfileData(profile, "Display", "Mode", buffer, &length));
  EXPECT_EQ(HostProfileStatus::kBufferTooSmall, HostProfileLastError());
  EXPECT_EQ(0u, length);
  EXPECT_EQ('x', buffer[0]);
  length = 4;
  EXPECT_TRUE(HostQueryProfileData(profile, "Display", "Mode", buffer, &length));
  EXPECT_EQ(4u, length);
  // Strings: cut to size - 1 and ended; a missing key gives the default or nothing.
  EXPECT_EQ(3u, HostQueryProfileString(profile, "Fonts", "Sans", nullptr, buffer, 3));
  EXPECT_STREQ("s.", buffer);
  EXPECT_EQ(0u, HostQueryProfileString(profile, "Fonts", "Mono", nullptr, buffer, 8));
  EXPECT_STREQ("", buffer);
  EXPECT_EQ(HostProfileStatus::kNotFound, HostProfileLastError());
  EXPECT_EQ(4u, HostQueryProfileString(profile, "Nope", "Mono", "def", buffer, 8));
  EXPECT_STREQ("def", buffer);
  EXPECT_EQ(0u, HostQueryProfileString(profile, "Fonts", "Sans", nullptr, buffer, 0));
  uint32_t size = 7;
  EXPECT_FALSE(HostQueryProfileSize(profile, "Display", "Nope", &size));
  EXPECT_EQ(0u, size);
  EXPECT_FALSE(HostQueryProfileSize(profile, "Nope", nullptr, &size));
  EXPECT_EQ(HostProfileStatus::kNotFound, HostProfileLastError());
  EXPECT_TRUE(HostCloseProfile(profile));
}

// A key whose value has no bytes at all: as a text it is empty, as data it has length 0.
TEST_F(HostProfileTest, EmptyValueQueriesAsAnEmptyText) {
  HostProfile profile = OpenSample(false);
  EXPECT_TRUE(HostWriteProfileData(profile, "Display", "Empty", "", 0));
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(1u, HostQueryProfileString(profile, "Display", "Empty", "def", buffer, 8));
  EXPECT_STREQ("", buffer);
  uint32_t length = sizeof buffer;
  EXPECT_TRUE(HostQueryProfileData(profile, "Display", "Empty", buffer, &length));
  EXPECT_EQ(0u, length);
  EXPECT_TRUE(HostCloseProfile(profile));
}

TEST_F(HostProfileTest, RefusesBadHandlesNamesAndLengths) {
  uint32_t size = 0;
  EXPECT_EQ(0u, HostOpenProfile(0, path_.c_str()));
  EXPECT_EQ(HostProfileStatus::kInvalidParameter, HostProfileLastError());
  EXPECT_EQ(0u, HostOpenProfile(kAnchor, ""));
  EXPECT_FALSE(std::filesystem::exists(path_)) << "a refused open made the file";
  EXPECT_FALSE(HostQueryProfileSize(0, nullptr, nullptr, &size));
  EXPECT_EQ(HostProfileStatus::kInvalidHandle, HostProfileLastError());
  EXPECT_FALSE(HostWriteProfileString(77, "A", "k", "v"));
  EXPECT_FALSE(HostCloseProfile(77));

  HostProfile profile = OpenSample(false);
  std::string tooLong(HOST_PROFILE_MAX_NAME + 1, 'n');
  std::string longest(HOST_PROFILE_MAX_NAME, 'n');
  Bytes big(HOST_PROFILE_MAX_VALUE + 1, 1);
  EXPECT_FALSE(HostWriteProfileString(profile, "", "k", "v"));
  EXPECT_FALSE(HostWriteProfileString(profile, "A", "", "v"));
  EXPECT_FALSE(HostWriteProfileString(profile, nullptr, "k", "v"));
  EXPECT_FALSE(HostWriteProfileString(profile, tooLong.c_str(), "k", "v"));
  EXPECT_FALSE(HostWriteProfileData(profile, "A", "k", big.data(), HOST_PROFILE_MAX_VALUE + 1));
  EXPECT_EQ(HostProfileStatus::kInvalidParameter, HostProfileLastError());
  EXPECT_TRUE(HostWriteProfileData(profile, longest.c_str(), longest.c_str(), big.data(),
                                   HOST_PROFILE_MAX_VALUE));
  EXPECT_TRUE(HostQueryProfileSize(profile, longest.c_str(), longest.c_str(), &size));
  EXPECT_EQ(HOST_PROFILE_MAX_VALUE, size);
  EXPECT_TRUE(HostCloseProfile(profile));
  EXPECT_FALSE(HostCloseProfile(profile)) << "closed twice";
  // Both formats hold the longest names and values.
  EXPECT_EQ(HOST_PROFILE_MAX_VALUE, Decode(ReadFileBytes(path_)).apps[2].keys[0].value.size());
}

TEST_F(HostProfileTest, WritesDeletesAndOrderAreWrittenBackAtClose) {
  HostProfile profile = OpenSample(false);
  EXPECT_TRUE(HostWriteProfileString(profile, "Display", "Mode", "XGA"));
  EXPECT_TRUE(HostWriteProfileString(profile, "New", "k", "v"));
  EXPECT_TRUE(HostWriteProfileData(profile, "Display", "Empty", "", 0));
  EXPECT_TRUE(HostWriteProfileData(profile, "Display", "Depth", nullptr, 0));
  EXPECT_TRUE(HostWriteProfileString(profile, "Fonts", nullptr, nullptr));
  EXPECT_TRUE(HostWriteProfileString(profile, "Gone", "k", nullptr)) << "deleting nothing";
  // Nothing reached the file yet.
  EXPECT_EQ(Encode(Sample(), false), ReadFileBytes(path_));
  EXPECT_TRUE(HostCloseProfile(profile));

  HostProfileData want;
  want.apps.push_back({"Display", {{"Mode", {'X', 'G', 'A', 0}}, {"Empty", {}}}});
  want.apps.push_back({"New", {{"k", {'v', 0}}}});
  EXPECT_EQ(ToHex(Encode(want, true)), ToHex(ReadFileBytes(path_)));
  EXPECT_EQ(std::vector<std::string>{"p.ini"}, Files());
}

struct LevelCase {
  const char* level;
  bool newer;
};

class HostProfileLevelTest : public HostProfileTest,
                             public ::testing::WithParamInterface<LevelCase> {};

// The format written back follows the host level, whatever the file held before.
TEST_P(HostProfileLevelTest, WriteBackFormatFollowsTheHostLevel) {
  EnvGuard level("ZEL_VERSION", GetParam().level);
  for (bool fileNewer : {false, true}) {
    HostProfile profile = OpenSample(fileNewer);
    EXPECT_TRUE(HostWriteProfileString(profile, "Fonts", "Mono", "m.fon"));
    EXPECT_TRUE(HostCloseProfile(profile));
    HostProfileData want = Sample();
    want.apps[1].keys.push_back({"Mono", {'m', '.', 'f', 'o', 'n', 0}});
    EXPECT_EQ(ToHex(Encode(want, GetParam().newer)), ToHex(ReadFileBytes(path_)));
  }
}

INSTANTIATE_TEST_SUITE_P(HostProfile, HostProfileLevelTest,
                         ::testing::Values(LevelCase{"20.00", false}, LevelCase{"20.09", false},
                                           LevelCase{"20.10", true}, LevelCase{"20.26", true},
                                           LevelCase{"21.00", true}, LevelCase{"14.00", false}));

// An unchanged profile is left as it is, except that a host of the newer format stores a
// classic file in its own format (the content the same), so that a conversion run after
// the close finds the format it expects.
TEST_F(HostProfileTest, UnchangedProfileIsLeftUnlessClassicOnANewerHost) {
  struct Case {
    bool newerFile;
    const char* level;
    bool rewrittenNewer;
  } const cases[] = {
      {true, "20.00", false},
      {true, "20.10", false},
      {false, "20.00", false},
      {false, "20.10", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.newerFile ? "newer file at " : "classic file at ") + c.level);
    EnvGuard level("ZEL_VERSION", c.level);
    HostProfile profile = OpenSample(c.newerFile);
    ino_t before = Inode(path_);
    char buffer[16];
    uint32_t length = sizeof buffer;
    EXPECT_TRUE(HostQueryProfileData(profile, "Display", "Mode", buffer, &length));
    // Deleting what is not there changes nothing.
    EXPECT_TRUE(HostWriteProfileString(profile, "Display", "None", nullptr));
    EXPECT_TRUE(HostWriteProfileString(profile, "None", nullptr, nullptr));
    EXPECT_TRUE(HostCloseProfile(profile));
    if (c.rewrittenNewer) {
      EXPECT_NE(before, Inode(path_)) << "the file was not replaced";
      EXPECT_EQ(Encode(Sample(), true), ReadFileBytes(path_));
    } else {
      EXPECT_EQ(before, Inode(path_)) << "the file was replaced";
      EXPECT_EQ(Encode(Sample(), c.newerFile), ReadFileBytes(path_));
    }
  }
}

// A discarded profile is released with nothing written back: changed, or classic on a host
// that would write every classic file back in the newer format; a file the open created
// goes again. A second reference keeps the profile open.
TEST_F(HostProfileTest, DiscardWritesNothingBack) {
  for (bool newer : {false, true}) {
    SCOPED_TRACE(newer ? "newer file" : "classic file");
    HostProfile profile = OpenSample(newer);
    ino_t before = Inode(path_);
    EXPECT_TRUE(HostWriteProfileString(profile, "Display", "Mode", "EGA"));
    EXPECT_EQ(profile, HostOpenProfile(kAnchor, path_.c_str()));
    EXPECT_TRUE(HostDiscardProfile(profile));
    char buffer[16];
    uint32_t length = sizeof buffer;
    EXPECT_TRUE(HostQueryProfileData(profile, "Display", "Mode", buffer, &length));
    EXPECT_TRUE(HostDiscardProfile(profile));
    EXPECT_FALSE(HostDiscardProfile(profile));
    EXPECT_EQ(HostProfileStatus::kInvalidHandle, HostProfileLastError());
    EXPECT_EQ(before, Inode(path_));
    EXPECT_EQ(Encode(Sample(), newer), ReadFileBytes(path_));
  }
  std::filesystem::remove(path_);
  HostProfile created = HostOpenProfile(kAnchor, path_.c_str());
  ASSERT_NE(0u, created);
  EXPECT_TRUE(HostDiscardProfile(created));
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_EQ(std::vector<std::string>{}, Files());
  EXPECT_FALSE(HostDiscardProfile(HOST_PROFILE_SYSTEM));
}

// A value written again unchanged still counts: the file comes back in the host level's
// format, which a conversion run after the close expects.
TEST_F(HostProfileTest, RewritingTheSameValueWritesBackInTheLevelsFormat) {
  for (bool newer : {false, true}) {
    EnvGuard level("ZEL_VERSION", newer ? "20.00" : "20.10");
    HostProfile profile = OpenSample(newer);
    EXPECT_TRUE(HostWriteProfileString(profile, "Display", "Mode", "VGA"));
    EXPECT_TRUE(HostCloseProfile(profile));
    EXPECT_EQ(ToHex(Encode(Sample(), !newer)), ToHex(ReadFileBytes(path_)));
  }
}

TEST_F(HostProfileTest, MissingFileIsCreatedAtOpenAndWrittenAsEmptyProfile) {
  struct Case {
    const char* level;
    Bytes want;
  };
  for (const Case& c : {Case{"20.10", HexBytes("DDCCBBAA")},
                        Case{"20.00", HexBytes("FFFFFFFF 00000000 14000000 00000000 00000000")}}) {
    EnvGuard level("ZEL_VERSION", c.level);
    std::filesystem::remove(path_);
    HostProfile profile = HostOpenProfile(kAnchor, path_.c_str());
    ASSERT_NE(0u, profile);
    EXPECT_TRUE(std::filesystem::exists(path_));
    EXPECT_EQ(0u, std::filesystem::file_size(path_));
    char buffer[4];
    uint32_t length = sizeof buffer;
    EXPECT_TRUE(HostQueryProfileData(profile, nullptr, nullptr, buffer, &length));
    EXPECT_EQ(1u, length);
    EXPECT_TRUE(HostCloseProfile(profile));
    EXPECT_EQ(ToHex(c.want), ToHex(ReadFileBytes(path_)));
  }
  // A 0-byte file left behind reads as an empty profile.
  ASSERT_TRUE(WriteFileBytes(path_, {}));
  HostProfile profile = HostOpenProfile(kAnchor, path_.c_str());
  EXPECT_NE(0u, profile);
  EXPECT_TRUE(HostCloseProfile(profile));
  // Where no file can be made, the open fails.
  EXPECT_EQ(0u, HostOpenProfile(kAnchor, dir_.File("no/such/dir.ini").c_str()));
  EXPECT_EQ(HostProfileStatus::kFileError, HostProfileLastError());
  EXPECT_NE(0u, HostProfileLastFileError());
  EXPECT_EQ(0u, HostOpenProfile(kAnchor, dir_.path.c_str()));
}

TEST_F(HostProfileTest, MalformedFileIsRefusedAndLeftAlone) {
  Bytes bad = Encode(Sample(), false);
  bad[4] = 0xF0;  // firstApp far past the end
  ASSERT_TRUE(WriteFileBytes(path_, bad));
  EXPECT_EQ(0u, HostOpenProfile(kAnchor, path_.c_str()));
  EXPECT_EQ(HostProfileStatus::kBadFormat, HostProfileLastError());
  EXPECT_EQ(bad, ReadFileBytes(path_));
  // The refused file is not held: it can be opened for writing by anyone.
  HostOpenResult other = HostOpen(path_.c_str(), HostOpenOptions{});
  EXPECT_EQ(HOST_OK, other.error);
  HostClose(other.handle);
}

// A device or a pipe is no profile: the open fails at once (a pipe would block a reader),
// and the node is never replaced by a regular file.
TEST_F(HostProfileTest, DevicesAndPipesAreRefused) {
  EXPECT_EQ(0u, HostOpenProfile(kAnchor, "/dev/null"));
  EXPECT_EQ(HostProfileStatus::kFileError, HostProfileLastError());
  std::string fifo = dir_.File("pipe.ini");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  EXPECT_EQ(0u, HostOpenProfile(kAnchor, fifo.c_str()));
  EnvGuard system("ZEL_SYSTEM_PROFILE", fifo.c_str());
  char buffer[8];
  EXPECT_EQ(0u, HostQueryProfileString(HOST_PROFILE_SYSTEM, "A", "k", nullptr, buffer, 8));
  EXPECT_FALSE(HostWriteProfileString(HOST_PROFILE_SYSTEM, "A", "k", "v"));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  struct stat st;
  ASSERT_EQ(0, ::stat("/dev/null", &st));
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(HostProfileTest, FileIsHeldAgainstOtherWritersWhileOpen) {
  HostProfile profile = OpenSample(false);
  HostOpenOptions writer;
  writer.denyWrite = false;
  EXPECT_EQ(HOST_SHARING_VIOLATION, HostOpen(path_.c_str(), writer).error);
  EXPECT_TRUE(HostCloseProfile(profile));
  HostOpenResult after = HostOpen(path_.c_str(), writer);
  EXPECT_EQ(HOST_OK, after.error);
  HostClose(after.handle);
}

TEST_F(HostProfileTest, SameFileOpenedTwiceSharesOneCopyUntilTheLastClose) {
  HostProfile first = OpenSample(false);
  std::string other = dir_.File("sub/../p.ini");
  std::filesystem::create_directory(dir_.File("sub"));
  HostProfile second = HostOpenProfile(kAnchor, other.c_str());
  EXPECT_EQ(first, second);
  EXPECT_TRUE(HostWriteProfileString(second, "A", "k", "v"));
  EXPECT_TRUE(HostCloseProfile(second));
  EXPECT_EQ(Encode(Sample(), false), ReadFileBytes(path_)) << "written back before the last close";
  uint32_t size = 0;
  EXPECT_TRUE(HostQueryProfileSize(first, "A", "k", &size));
  EXPECT_EQ(2u, size);
  EXPECT_TRUE(HostCloseProfile(first));
  EXPECT_EQ(3u, Decode(ReadFileBytes(path_)).apps.size());
}

TEST_F(HostProfileTest, WriteBackKeepsPermissionsAndFollowsSymbolicLinks) {
  ASSERT_TRUE(WriteFileBytes(path_, Encode(Sample(), false)));
  ASSERT_EQ(0, ::chmod(path_.c_str(), 0600));
  std::string link = dir_.File("link.ini");
  std::filesystem::create_symlink(path_, link);
  HostProfile profile = HostOpenProfile(kAnchor, link.c_str());
  ASSERT_NE(0u, profile);
  EXPECT_TRUE(HostWriteProfileString(profile, "A", "k", "v"));
  EXPECT_TRUE(HostCloseProfile(profile));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(3u, Decode(ReadFileBytes(path_)).apps.size());
  struct stat st;
  ASSERT_EQ(0, ::stat(path_.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
}

// The new copy keeps the replaced file's mode whatever the umask (0664 under umask 022, and
// a set-group-id bit), and its owner and group when the process may set them (run as root:
// a file of another user stays that user's).
TEST_F(HostProfileTest, WriteBackKeepsModeOwnerAndGroup) {
  struct Case {
    mode_t mode;
    bool otherOwner;
  } const cases[] = {{0664, false}, {02640, false}, {0644, true}};
  const mode_t umaskBefore = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(WriteFileBytes(path_, Encode(Sample(), false)));
    struct stat before;
    ASSERT_EQ(0, ::stat(path_.c_str(), &before));
    uid_t uid = before.st_uid;
    gid_t gid = before.st_gid;
    if (c.otherOwner) {
      if (::geteuid() != 0) continue;  // only root may give a file away
      uid = 4321;
      gid = 4322;
      ASSERT_EQ(0, ::chown(path_.c_str(), uid, gid));
    }
    ASSERT_EQ(0, ::chmod(path_.c_str(), c.mode));
    HostProfile profile = HostOpenProfile(kAnchor, path_.c_str());
    ASSERT_NE(0u, profile);
    EXPECT_TRUE(HostWriteProfileString(profile, "A", "k", "v"));
    EXPECT_TRUE(HostCloseProfile(profile));
    struct stat after;
    ASSERT_EQ(0, ::stat(path_.c_str(), &after));
    EXPECT_NE(after.st_ino, before.st_ino) << "a new copy took the file's place";
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_uid, uid);
    EXPECT_EQ(after.st_gid, gid);
  }
  ::umask(umaskBefore);
}

// A link whose target does not exist: the open fails and makes nothing, so that no
// write-back can later put a regular file in the link's place.
TEST_F(HostProfileTest, LinkToAMissingFileIsRefused) {
  std::string link = dir_.File("link.ini");
  std::filesystem::create_symlink(path_, link);
  EXPECT_EQ(0u, HostOpenProfile(kAnchor, link.c_str()));
  EXPECT_EQ(HostProfileStatus::kFileError, HostProfileLastError());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::vector<std::string>{"link.ini"}, Files());
}

// Fail the Nth file operation of the write-back, for every N until none fires: the close
// reports the failure, the original file keeps its bytes, and no new file is left behind.
// The one exception is the sync of the directory after the rename (the second flush): the
// new copy is in place by then, but until that sync a crash may bring the old one back,
// so the close still reports the failure.
TEST_F(HostProfileTest, FailedWriteBackLeavesTheOriginalIntact) {
  const Bytes original = Encode(Sample(), false);
  struct Case {
    HostFaultOp op;
    HostFaultKind kind;
  };
  for (const Case& c : {Case{HostFaultOp::kWrite, HostFaultKind::kFail},
                        Case{HostFaultOp::kFlush, HostFaultKind::kFail},
                        Case{HostFaultOp::kRename, HostFaultKind::kFail}}) {
    for (uint32_t n = 1;; ++n) {
      ASSERT_TRUE(WriteFileBytes(path_, original));
      HostProfile profile = HostOpenProfile(kAnchor, path_.c_str());
      ASSERT_NE(0u, profile);
      EXPECT_TRUE(HostWriteProfileData(profile, "Big", "v", Bytes(60000, 7).data(), 60000));
      HostFaultReset();
      HostFaultArm(c.op, n, c.kind);
      bool closed = HostCloseProfile(profile);
      bool fired = HostFaultFired();
      HostFaultReset();
      if (!fired) {
        EXPECT_GT(n, 1u) << "no fault of this kind fired in the write-back";
        EXPECT_TRUE(closed);
        EXPECT_EQ(3u, Decode(ReadFileBytes(path_)).apps.size());
        break;
      }
      EXPECT_FALSE(closed) << "fault " << n;
      EXPECT_EQ(HostProfileStatus::kFileError, HostProfileLastError());
      if (c.op == HostFaultOp::kFlush && n == 2) {
        EXPECT_EQ(3u, Decode(ReadFileBytes(path_)).apps.size());
      } else {
        EXPECT_EQ(original, ReadFileBytes(path_)) << "fault " << n;
      }
      EXPECT_EQ(std::vector<std::string>{"p.ini"}, Files()) << "fault " << n;
      // The handle is gone and the file released.
      EXPECT_FALSE(HostCloseProfile(profile));
      HostOpenResult writer = HostOpen(path_.c_str(), HostOpenOptions{});
      EXPECT_EQ(HOST_OK, writer.error);
      HostClose(writer.handle);
      ASSERT_LT(n, 10u);
    }
  }
}

// A file the open created (there was none before) and whose write-back then fails is
// removed again: after the failed close the path is as it was before the open. The same for
// a named profile whose file a write would create.
TEST_F(HostProfileTest, FailedWriteBackOfACreatedFileLeavesNoFile) {
  HostProfile profile = HostOpenProfile(kAnchor, path_.c_str());
  ASSERT_NE(0u, profile);
  ASSERT_TRUE(std::filesystem::exists(path_));
  EXPECT_TRUE(HostWriteProfileString(profile, "A", "k", "v"));
  HostFaultArm(HostFaultOp::kWrite, 1, HostFaultKind::kFail);
  EXPECT_FALSE(HostCloseProfile(profile));
  EXPECT_TRUE(HostFaultFired());
  HostFaultReset();
  EXPECT_EQ(std::vector<std::string>{}, Files());

  EnvGuard system("ZEL_SYSTEM_PROFILE", path_.c_str());
  HostFaultArm(HostFaultOp::kWrite, 1, HostFaultKind::kFail);
  EXPECT_FALSE(HostWriteProfileString(HOST_PROFILE_SYSTEM, "A", "k", "v"));
  EXPECT_TRUE(HostFaultFired());
  HostFaultReset();
  EXPECT_EQ(std::vector<std::string>{}, Files());
}

// The final rename fails (here: the name became a directory while the profile was open):
// the close says so and the new file is removed again.
TEST_F(HostProfileTest, FailedRenameRemovesTheNewFile) {
  HostProfile profile = OpenSample(false);
  EXPECT_TRUE(HostWriteProfileString(profile, "A", "k", "v"));
  std::filesystem::rename(path_, dir_.File("moved.ini"));
  std::filesystem::create_directory(path_);
  ASSERT_TRUE(WriteFileBytes(dir_.File("p.ini/inside"), Bytes{1}));
  EXPECT_FALSE(HostCloseProfile(profile));
  EXPECT_EQ(HostProfileStatus::kFileError, HostProfileLastError());
  EXPECT_EQ((std::vector<std::string>{"moved.ini", "p.ini"}), Files());
  EXPECT_EQ(Encode(Sample(), false), ReadFileBytes(dir_.File("moved.ini")));
}

// Short writes (the host moved fewer bytes without an error) are carried on, not lost.
TEST_F(HostProfileTest, ShortWritesAreCompleted) {
  HostProfile profile = OpenSample(false);
  EXPECT_TRUE(HostWriteProfileData(profile, "Big", "v", Bytes(60000, 7).data(), 60000));
  HostFaultArm(HostFaultOp::kWrite, 1, HostFaultKind::kShort);
  HostFaultArm(HostFaultOp::kWrite, 2, HostFaultKind::kShort);
  EXPECT_TRUE(HostCloseProfile(profile));
  EXPECT_EQ(3u, HostFaultCount(HostFaultOp::kWrite));
  HostFaultReset();
  EXPECT_EQ(Bytes(60000, 7), Decode(ReadFileBytes(path_)).apps[2].keys[0].value);
}

TEST_F(HostProfileTest, ReadFailuresAndMemoryFailuresRefuseTheOpen) {
  const Bytes original = Encode(Sample(), true);
  ASSERT_TRUE(WriteFileBytes(path_, original));
  HostFaultArm(HostFaultOp::kRead, 1, HostFaultKind::kFail);
  EXPECT_EQ(0u, HostOpenProfile(kAnchor, path_.c_str()));
  EXPECT_EQ(HostProfileStatus::kFileError, HostProfileLastError());
  HostFaultReset();
  // A short read is carried on.
  HostFaultArm(HostFaultOp::kRead, 1, HostFaultKind::kShort);
  HostProfile profile = HostOpenProfile(kAnchor, path_.c_str());
  EXPECT_NE(0u, profile);
  EXPECT_TRUE(HostCloseProfile(profile));
  HostFaultReset();
  HostFaultArm(HostFaultOp::kAllocate, 1, HostFaultKind::kFail);
  EXPECT_EQ(0u, HostOpenProfile(kAnchor, path_.c_str()));
  EXPECT_EQ(HostProfileStatus::kNoMemory, HostProfileLastError());
  HostFaultReset();
  EXPECT_EQ(original, ReadFileBytes(path_));
  // The memory for the write-back fails: the close says so, the file is kept.
  profile = HostOpenProfile(kAnchor, path_.c_str());
  EXPECT_TRUE(HostWriteProfileString(profile, "A", "k", "v"));
  HostFaultArm(HostFaultOp::kAllocate, 1, HostFaultKind::kFail);
  EXPECT_FALSE(HostCloseProfile(profile));
  EXPECT_EQ(HostProfileStatus::kNoMemory, HostProfileLastError());
  HostFaultReset();
  EXPECT_EQ(original, ReadFileBytes(path_));
}

// HOST_PROFILE_SYSTEM and HOST_PROFILE_USER: the files the host settings name.
TEST_F(HostProfileTest, NamedProfilesUseTheirSettings) {
  struct Case {
    HostProfile profile;
    const char* variable;
  };
  for (const Case& c : {Case{HOST_PROFILE_SYSTEM, "ZEL_SYSTEM_PROFILE"},
                        Case{HOST_PROFILE_USER, "ZEL_USER_PROFILE"}}) {
    char buffer[16];
    {
      EnvGuard unset(c.variable, nullptr);
      EXPECT_EQ(0u, HostQueryProfileString(c.profile, "Display", "Mode", nullptr, buffer, 16));
      EXPECT_EQ(HostProfileStatus::kInvalidHandle, HostProfileLastError());
      EXPECT_FALSE(HostWriteProfileString(c.profile, "A", "k", "v"));
      EXPECT_FALSE(HostCloseProfile(c.profile));
    }
    std::string named = dir_.File(std::string(c.variable) + ".ini");
    EnvGuard set(c.variable, named.c_str());
    // Missing: an empty profile to queries.
    EXPECT_EQ(0u, HostQueryProfileString(c.profile, "Display", "Mode", nullptr, buffer, 16));
    EXPECT_EQ(HostProfileStatus::kNotFound, HostProfileLastError());
    EXPECT_FALSE(std::filesystem::exists(named));
    EXPECT_TRUE(HostWriteProfileString(c.profile, "Display", "Mode", nullptr));
    EXPECT_FALSE(std::filesystem::exists(named)) << "a delete of nothing made the file";
    EXPECT_TRUE(HostWriteProfileString(c.profile, "Made", "k", "v"));
    EXPECT_EQ(1u, Decode(ReadFileBytes(named)).apps.size());
    ASSERT_TRUE(WriteFileBytes(named, Encode(Sample(), false)));
    EXPECT_EQ(4u, HostQueryProfileString(c.profile, "Display", "Mode", nullptr, buffer, 16));
    EXPECT_STREQ("VGA", buffer);
    // A write reaches the file at once.
    EXPECT_TRUE(HostWriteProfileString(c.profile, "Display", "Mode", "XGA"));
    EXPECT_EQ(4u, HostQueryProfileString(c.profile, "Display", "Mode", nullptr, buffer, 16));
    EXPECT_STREQ("XGA", buffer);
    EXPECT_EQ("XGA", std::string(reinterpret_cast<const char*>(
                         Decode(ReadFileBytes(named)).apps[0].keys[0].value.data())));
    // While this process holds the file open, the named profile is that memory copy.
    HostProfile open = HostOpenProfile(kAnchor, named.c_str());
    ASSERT_NE(0u, open);
    EXPECT_TRUE(HostWriteProfileString(open, "Display", "Mode", "EGA"));
    EXPECT_EQ(4u, HostQueryProfileString(c.profile, "Display", "Mode", nullptr, buffer, 16));
    EXPECT_STREQ("EGA", buffer);
    EXPECT_TRUE(HostCloseProfile(open));
  }
}

}  // namespace

}  // namespace profkit
