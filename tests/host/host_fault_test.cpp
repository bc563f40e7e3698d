// The host's test seam: the Nth call after an arm of a file operation fails, comes up short,
// finds the disk full or is interrupted, exactly once or from then on, and every call is
// counted.
#include "host/host_fault.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/host_file.h"
#include "host/host_system.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

class HostFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HostFaultReset();
    path_ = dir_.File("f.ini");
    std::ofstream(path_, std::ios::binary) << "0123456789abcdef";
    HostOpenOptions options;
    HostOpenResult r = HostOpen(path_.c_str(), options);
    ASSERT_EQ(r.error, HOST_OK);
    file_ = r.handle;
  }
  void TearDown() override {
    HostClose(file_);
    HostFaultReset();
  }

  // One seek, read or write of 8 bytes at offset 0; returns the error and the count moved
  // (for a seek: the position reached, asked for 8).
  std::pair<HostError, uint32_t> Call(HostFaultOp op) {
    uint32_t n = 12345;
    char buf[8] = {'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W'};
    HostError e = HOST_OK;
    switch (op) {
      case HostFaultOp::kSeek:
        e = HostSeek(file_, 8, &n);
        break;
      case HostFaultOp::kRead:
        HostSeek(file_, 0, &n);
        e = HostRead(file_, buf, 8, &n);
        break;
      case HostFaultOp::kWrite:
        HostSeek(file_, 0, &n);
        e = HostWrite(file_, buf, 8, &n);
        break;
      default:
        ADD_FAILURE() << "not a positioned call";
    }
    return {e, n};
  }

  TempDir dir_;
  std::string path_;
  HostFile file_ = HOST_NO_FILE;
};

struct FaultCase {
  const char* name;
  HostFaultOp op;
  HostFaultKind kind;
  HostError error;  // of the faulted call
  uint32_t moved;   // position reached or bytes moved by the faulted call
};

const FaultCase kFaultCases[] = {
    {"seek_fails", HostFaultOp::kSeek, HostFaultKind::kFail, HOST_GEN_FAILURE, 0},
    {"seek_short", HostFaultOp::kSeek, HostFaultKind::kShort, HOST_OK, 7},
    {"read_fails", HostFaultOp::kRead, HostFaultKind::kFail, HOST_GEN_FAILURE, 0},
    {"read_short", HostFaultOp::kRead, HostFaultKind::kShort, HOST_OK, 4},
    {"write_fails", HostFaultOp::kWrite, HostFaultKind::kFail, HOST_GEN_FAILURE, 0},
    {"write_short", HostFaultOp::kWrite, HostFaultKind::kShort, HOST_OK, 4},
    {"write_no_space", HostFaultOp::kWrite, HostFaultKind::kNoSpace, HOST_DISK_FULL, 0},
    // An interrupted system call is made again: the call goes through whole.
    {"read_interrupted", HostFaultOp::kRead, HostFaultKind::kInterrupt, HOST_OK, 8},
    {"write_interrupted", HostFaultOp::kWrite, HostFaultKind::kInterrupt, HOST_OK, 8},
    {"seek_interrupted", HostFaultOp::kSeek, HostFaultKind::kInterrupt, HOST_INTERRUPTED, 0},
};

class HostFaultCaseTest : public HostFaultTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(HostFaultCaseTest, OnlyTheNthCallIsHit) {
  const FaultCase& c = GetParam();
  HostFaultArm(c.op, 3, c.kind);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(Call(c.op), std::make_pair(HOST_OK, 8u)) << "call " << i;
  }
  EXPECT_FALSE(HostFaultFired());
  EXPECT_EQ(Call(c.op), std::make_pair(c.error, c.moved));
  EXPECT_TRUE(HostFaultFired());
  EXPECT_EQ(Call(c.op), std::make_pair(HOST_OK, 8u));
  EXPECT_EQ(HostFaultCount(c.op), 4u);
}

TEST_P(HostFaultCaseTest, PersistentFaultHitsEveryLaterCall) {
  const FaultCase& c = GetParam();
  HostFaultArm(c.op, 2, c.kind, /*persistent=*/true);
  EXPECT_EQ(Call(c.op), std::make_pair(HOST_OK, 8u));
  for (int i = 2; i <= 4; ++i) {
    EXPECT_EQ(Call(c.op), std::make_pair(c.error, c.moved)) << "call " << i;
  }
  HostFaultReset();
  EXPECT_EQ(HostFaultCount(c.op), 0u);
  EXPECT_FALSE(HostFaultFired());
  EXPECT_EQ(Call(c.op), std::make_pair(HOST_OK, 8u));
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostFaultCaseTest, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostFaultTest, FailedAndShortWritesChangeOnlyWhatTheyReport) {
  uint32_t n = 0;
  HostFaultArm(HostFaultOp::kWrite, 1, HostFaultKind::kFail);
  HostFaultArm(HostFaultOp::kWrite, 2, HostFaultKind::kShort);
  ASSERT_EQ(HostSeek(file_, 0, &n), HOST_OK);
  EXPECT_EQ(HostWrite(file_, "ABCDEFGH", 8, &n), HOST_GEN_FAILURE);
  EXPECT_EQ(n, 0u);
  ASSERT_EQ(HostSeek(file_, 0, &n), HOST_OK);
  EXPECT_EQ(HostWrite(file_, "ABCDEFGH", 8, &n), HOST_OK);
  EXPECT_EQ(n, 4u);
  std::ifstream in(path_, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, "ABCD456789abcdef");
}

TEST_F(HostFaultTest, ShortSeekLeavesTheFileWhereItReports) {
  uint32_t n = 0;
  HostFaultArm(HostFaultOp::kSeek, 1, HostFaultKind::kShort);
  ASSERT_EQ(HostSeek(file_, 10, &n), HOST_OK);
  EXPECT_EQ(n, 9u);
  char c = 0;
  ASSERT_EQ(HostRead(file_, &c, 1, &n), HOST_OK);
  EXPECT_EQ(c, '9');
}

TEST_F(HostFaultTest, CountsAreKeptPerOperation) {
  uint32_t n = 0;
  char buf[4];
  HostSeek(file_, 0, &n);
  HostSeek(file_, 1, &n);
  HostRead(file_, buf, 4, &n);
  HostFlush(file_);
  HostSetSize(file_, 16);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kSeek), 2u);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kRead), 1u);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kWrite), 0u);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kFlush), 1u);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kSetSize), 1u);
}

// One counting rule: an arm counts from itself, whatever was counted before it.
TEST_F(HostFaultTest, AnArmCountsFromItself) {
  char buf[4];
  uint32_t n = 0;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(HostReadAt(file_, 0, buf, 4, &n), HOST_OK);
  HostFaultArm(HostFaultOp::kRead, 2, HostFaultKind::kFail);
  EXPECT_EQ(HostReadAt(file_, 0, buf, 4, &n), HOST_OK);
  EXPECT_EQ(HostReadAt(file_, 0, buf, 4, &n), HOST_GEN_FAILURE);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kRead), 5u);
}

// A sync and a lock that a signal interrupts are made again; the open that takes the lock
// goes through.
TEST_F(HostFaultTest, InterruptedSyncsAndLocksAreMadeAgain) {
  HostFaultArm(HostFaultOp::kFlush, 1, HostFaultKind::kInterrupt);
  HostFaultArm(HostFaultOp::kFlush, 2, HostFaultKind::kInterrupt);
  HostFaultArm(HostFaultOp::kLock, 1, HostFaultKind::kInterrupt);
  EXPECT_EQ(HostFlush(file_), HOST_OK);
  EXPECT_EQ(HostSyncDirectoryOf(path_.c_str()), HOST_OK);
  const std::string other = dir_.File("other.ini");
  HostOpenOptions create;
  create.action = HostOpenAction::kCreateNew;
  const HostOpenResult r = HostOpen(other.c_str(), create);
  EXPECT_EQ(r.error, HOST_OK);
  EXPECT_TRUE(HostFaultFired());
  HostClose(r.handle);
}

// A failed open opens nothing, a failed lock removes the file its open created, and the
// disk-full fault reaches every file call with its own code.
TEST_F(HostFaultTest, OpensLocksAndFullDisksFail) {
  const std::string other = dir_.File("other.ini");
  HostOpenOptions create;
  create.action = HostOpenAction::kCreateNew;
  HostFaultArm(HostFaultOp::kOpen, 1, HostFaultKind::kFail);
  EXPECT_EQ(HostOpen(other.c_str(), create).error, HOST_GEN_FAILURE);
  EXPECT_FALSE(std::filesystem::exists(other));
  HostFaultArm(HostFaultOp::kLock, 1, HostFaultKind::kNoSpace);
  EXPECT_EQ(HostOpen(other.c_str(), create).error, HOST_DISK_FULL);
  EXPECT_FALSE(std::filesystem::exists(other));
  HostFaultArm(HostFaultOp::kFlush, 1, HostFaultKind::kNoSpace);
  HostFaultArm(HostFaultOp::kSetSize, 1, HostFaultKind::kNoSpace);
  HostFaultArm(HostFaultOp::kRename, 1, HostFaultKind::kNoSpace);
  EXPECT_EQ(HostFlush(file_), HOST_DISK_FULL);
  EXPECT_EQ(HostSetSize(file_, 0), HOST_DISK_FULL);
  EXPECT_EQ(HostReplace(path_.c_str(), other.c_str()), HOST_DISK_FULL);
  EXPECT_TRUE(std::filesystem::exists(path_));
  const HostOpenResult r = HostOpen(other.c_str(), create);
  EXPECT_EQ(r.error, HOST_OK);
  HostClose(r.handle);
}

TEST_F(HostFaultTest, FlushSetSizeRenameAndDeleteCanFail) {
  HostFaultArm(HostFaultOp::kFlush, 1, HostFaultKind::kFail);
  HostFaultArm(HostFaultOp::kSetSize, 1, HostFaultKind::kFail);
  HostFaultArm(HostFaultOp::kRename, 1, HostFaultKind::kFail);
  HostFaultArm(HostFaultOp::kDelete, 1, HostFaultKind::kShort);  // no short form: fails
  EXPECT_EQ(HostFlush(file_), HOST_GEN_FAILURE);
  EXPECT_EQ(HostSetSize(file_, 0), HOST_GEN_FAILURE);
  uint64_t size = 0;
  ASSERT_EQ(HostFileSize(file_, &size), HOST_OK);
  EXPECT_EQ(size, 16u);
  std::string moved = dir_.File("g.ini");
  EXPECT_EQ(HostRename(path_.c_str(), moved.c_str()), HOST_GEN_FAILURE);
  EXPECT_TRUE(std::filesystem::exists(path_));
  EXPECT_EQ(HostDelete(path_.c_str()), HOST_GEN_FAILURE);
  EXPECT_TRUE(std::filesystem::exists(path_));
  // Second calls go through.
  EXPECT_EQ(HostFlush(file_), HOST_OK);
  EXPECT_EQ(HostRename(path_.c_str(), moved.c_str()), HOST_OK);
  EXPECT_EQ(HostDelete(moved.c_str()), HOST_OK);
}

// HostReplace is a rename to the seam: the armed rename fails it and both files stay.
TEST_F(HostFaultTest, ReplaceFailsAsARename) {
  std::string source = dir_.File("new.ini");
  std::ofstream(source, std::ios::binary) << "new";
  HostFaultArm(HostFaultOp::kRename, 2, HostFaultKind::kFail);
  std::string unrelated = dir_.File("unrelated.ini");
  std::ofstream(unrelated, std::ios::binary) << "u";
  EXPECT_EQ(HostRename(unrelated.c_str(), dir_.File("moved.ini").c_str()), HOST_OK);
  EXPECT_EQ(HostReplace(source.c_str(), path_.c_str()), HOST_GEN_FAILURE);
  EXPECT_TRUE(HostFaultFired());
  EXPECT_EQ(HostFaultCount(HostFaultOp::kRename), 2u);
  EXPECT_TRUE(std::filesystem::exists(source));
  EXPECT_EQ(std::filesystem::file_size(path_), 16u);
  // Not armed any more: the replace goes through.
  EXPECT_EQ(HostReplace(source.c_str(), path_.c_str()), HOST_OK);
  EXPECT_FALSE(std::filesystem::exists(source));
  EXPECT_EQ(std::filesystem::file_size(path_), 3u);
}

// Once taken out, the seam is out of the way: the real table serves every call, an arm made
// before fires no more and nothing is counted, until the seam is set up again.
TEST_F(HostFaultTest, RemovedSeamLeavesCallsToTheSystem) {
  ASSERT_TRUE(HostFaultInstalled());
  HostFaultArm(HostFaultOp::kWrite, 1, HostFaultKind::kFail, /*persistent=*/true);
  HostFaultSetFreeSpace(7);
  EXPECT_EQ(Call(HostFaultOp::kWrite).first, HOST_GEN_FAILURE);
  HostFaultRemove();
  EXPECT_FALSE(HostFaultInstalled());
  EXPECT_EQ(&HostSystemInUse(), &HostRealSystem());
  EXPECT_EQ(Call(HostFaultOp::kWrite), std::make_pair(HOST_OK, 8u));
  EXPECT_EQ(Call(HostFaultOp::kRead), std::make_pair(HOST_OK, 8u));
  uint32_t space = 0;
  ASSERT_EQ(HostFreeSpace(file_, &space), HOST_OK);
  EXPECT_NE(space, 7u);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kWrite), 0u);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kSeek), 0u);
  EXPECT_FALSE(HostFaultFired());
  HostFaultArm(HostFaultOp::kRead, 1, HostFaultKind::kFail);
  EXPECT_TRUE(HostFaultInstalled());
  EXPECT_EQ(Call(HostFaultOp::kRead).first, HOST_GEN_FAILURE);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kSeek), 1u);
}

// An open that another writer's open overtakes at a pause keeps a handle of its own: the
// two handles differ and each reads its own file.
TEST_F(HostFaultTest, AnOpenOvertakenAtAPauseGetsAHandleOfItsOwn) {
  const std::string other = dir_.File("other.ini");
  std::ofstream(other, std::ios::binary) << "other";
  HostFile inner = HOST_NO_FILE;
  HostFaultSetPause([&](HostFaultOp op, uint32_t) {
    if (op != HostFaultOp::kOpen || inner != HOST_NO_FILE) return;
    inner = HostOpenToRead(other.c_str()).handle;
  });
  HostOpenOptions create;
  create.action = HostOpenAction::kCreateNew;
  const HostOpenResult outer = HostOpen(dir_.File("new.ini").c_str(), create);
  HostFaultSetPause({});
  ASSERT_EQ(outer.error, HOST_OK);
  ASSERT_NE(inner, HOST_NO_FILE);
  EXPECT_NE(outer.handle, inner);
  uint32_t n = 0;
  ASSERT_EQ(HostWriteAt(outer.handle, 0, "new", 3, &n), HOST_OK);
  char bytes[8] = {};
  ASSERT_EQ(HostReadAt(inner, 0, bytes, sizeof bytes, &n), HOST_OK);
  EXPECT_EQ(std::string(bytes, n), "other");
  HostClose(inner);
  HostClose(outer.handle);
  EXPECT_EQ(std::filesystem::file_size(dir_.File("new.ini")), 3u);
}

}  // namespace

}  // namespace profkit
