// Host files: share modes, creation modes, positioning, sizes and path operations.
#include "host/host_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/host_fault.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

// The third value is the deny-write flag; it alone separates the Deny options from the Shared ones
// of the same access.
constexpr HostOpenOptions kReadWriteDeny{HostAccess::kReadWrite, HostOpenAction::kOpenExisting,
                                         true, false};
constexpr HostOpenOptions kReadWriteShared{HostAccess::kReadWrite, HostOpenAction::kOpenExisting,
                                           false, false};
constexpr HostOpenOptions kReadOnlyDeny{HostAccess::kReadOnly, HostOpenAction::kOpenExisting, true,
                                        false};
constexpr HostOpenOptions kReadOnlyShared{HostAccess::kReadOnly, HostOpenAction::kOpenExisting,
                                          false, false};

// The stream closes on return, so the bytes are in the file before any host call opens it.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Opens the path afresh on each call and so sees what the file holds now, independent of any host
// handle and its position.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every test starts with a file of ten digits, in which each byte equals its own offset; a wrong
// position shows in the characters read.
class HostFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears faults and a pinned free space that would otherwise carry over, as the seam's state
    // outlives a single test.
    HostFaultReset();
    path_ = dir_.File("p.ini");
    WriteFile(path_, "0123456789");
  }
  void TearDown() override { HostFaultReset(); }

  TempDir dir_;
  std::string path_;
};

// --- sharing ---------------------------------------------------------------------------

struct ShareCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  HostOpenOptions first;
  HostOpenOptions second;
  // What the second open must return; the first has to succeed in every row.
  HostError secondError;
};

// Two opens clash when one of them denies writing and the other writes, whichever came first. Two
// readers that both deny writing get along, as neither writes, and so do two writers that deny
// nothing.
const ShareCase kShareCases[] = {
    {"deny_write_twice", kReadWriteDeny, kReadWriteDeny, HOST_SHARING_VIOLATION},
    {"reader_denying_write_after_writer", kReadWriteDeny, kReadOnlyDeny, HOST_SHARING_VIOLATION},
    {"plain_reader_after_writer", kReadWriteDeny, kReadOnlyShared, HOST_OK},
    {"plain_writer_after_writer", kReadWriteDeny, kReadWriteShared, HOST_SHARING_VIOLATION},
    {"two_readers_denying_write", kReadOnlyDeny, kReadOnlyDeny, HOST_OK},
    {"writer_after_reader_denying_write", kReadOnlyDeny, kReadWriteDeny, HOST_SHARING_VIOLATION},
    {"plain_writer_after_reader_denying_write", kReadOnlyDeny, kReadWriteShared,
     HOST_SHARING_VIOLATION},
    {"plain_reader_after_reader_denying_write", kReadOnlyDeny, kReadOnlyShared, HOST_OK},
    {"two_plain_writers", kReadWriteShared, kReadWriteShared, HOST_OK},
};

class HostShareTest : public HostFileTest, public ::testing::WithParamInterface<ShareCase> {};

// Both opens come from one process, so the lock has to hold between two handles of the same
// process. POSIX record locks belong to the process as a whole and would let every row through.
TEST_P(HostShareTest, SecondOpenMeetsTheFirst) {
  const ShareCase& c = GetParam();
  HostOpenResult first = HostOpen(path_.c_str(), c.first);
  ASSERT_EQ(first.error, HOST_OK);
  HostOpenResult second = HostOpen(path_.c_str(), c.second);
  EXPECT_EQ(second.error, c.secondError);
  if (c.secondError == HOST_OK) {
    EXPECT_NE(second.handle, HOST_NO_FILE);
    // Sharing a file still means a handle for each open, so that closing one leaves the other
    // usable.
    EXPECT_NE(second.handle, first.handle);
    EXPECT_EQ(HostClose(second.handle), HOST_OK);
  } else {
    EXPECT_EQ(second.handle, HOST_NO_FILE);
  }
  EXPECT_EQ(HostClose(first.handle), HOST_OK);
}

INSTANTIATE_TEST_SUITE_P(Modes, HostShareTest, ::testing::ValuesIn(kShareCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostFileTest, ClosingReleasesTheDenyWriteLock) {
  HostOpenResult first = HostOpen(path_.c_str(), kReadWriteDeny);
  ASSERT_EQ(first.error, HOST_OK);
  // Shows that the lock is really held, so that the later success can only come from the close.
  ASSERT_EQ(HostOpen(path_.c_str(), kReadWriteDeny).error, HOST_SHARING_VIOLATION);
  ASSERT_EQ(HostClose(first.handle), HOST_OK);
  HostOpenResult again = HostOpen(path_.c_str(), kReadWriteDeny);
  EXPECT_EQ(again.error, HOST_OK);
  EXPECT_EQ(HostClose(again.handle), HOST_OK);
}

TEST_F(HostFileTest, RefusedOpenLeavesNoHandleBehind) {
  HostOpenResult first = HostOpen(path_.c_str(), kReadWriteDeny);
  ASSERT_EQ(first.error, HOST_OK);
  // The refusals are repeated because each one that kept its slot would push the next handle
  // further up.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(HostOpen(path_.c_str(), kReadWriteDeny).error, HOST_SHARING_VIOLATION);
  }
  // The freed slots are reused: the next handle is the one after the first.
  HostOpenResult reader = HostOpen(path_.c_str(), kReadOnlyShared);
  ASSERT_EQ(reader.error, HOST_OK);
  // Slots are handed out lowest first, so with nothing left behind the reader gets the number
  // right after the writer's.
  EXPECT_EQ(reader.handle, first.handle + 1);
  HostClose(reader.handle);
  HostClose(first.handle);
}

// A reader that stands in no writer's way: read-only, existing files only, no lock.
TEST_F(HostFileTest, OpenToReadNeitherLocksNorWritesNorCreates) {
  HostOpenResult writer = HostOpen(path_.c_str(), kReadWriteDeny);
  ASSERT_EQ(writer.error, HOST_OK);
  // Opens although the writer denies writing: a reader that writes nothing does not clash with it.
  HostOpenResult reader = HostOpenToRead(path_.c_str());
  ASSERT_EQ(reader.error, HOST_OK);
  ASSERT_EQ(HostClose(writer.handle), HOST_OK);
  // A writer that denies writing clashes with any reader holding a lock, so this open succeeds
  // only if the reader, still open here, took none.
  writer = HostOpen(path_.c_str(), kReadWriteDeny);  // the reader holds no lock
  EXPECT_EQ(writer.error, HOST_OK);
  char buffer[4] = {};
  uint32_t count = 0;
  // Reads four bytes from offset 2 without a seek, which gives the digits 2 to 5.
  EXPECT_EQ(HostReadAt(reader.handle, 2, buffer, 4, &count), HOST_OK);
  EXPECT_EQ(std::string(buffer, count), "2345");
  // Only the refusal matters here; the exact code for writing through a read-only handle is
  // checked in ReadOnlyHandleRefusesWrites.
  EXPECT_NE(HostWriteAt(reader.handle, 0, "x", 1, &count), HOST_OK);
  EXPECT_EQ(HostClose(reader.handle), HOST_OK);
  EXPECT_EQ(HostClose(writer.handle), HOST_OK);
  const std::string missing = (dir_.path / "missing").string();
  EXPECT_EQ(HostOpenToRead(missing.c_str()).error, HOST_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// --- creation --------------------------------------------------------------------------

struct CreateCase {
  const char* name;
  bool exists;
  HostOpenAction action;
  HostError error;
  // Whether the open itself made the file. Open-or-create returns HOST_OK both ways, so this flag
  // is the only thing that tells the two outcomes apart.
  bool created;
};

// Each action meets a file that is there and one that is not. Create-new is the one action that
// fails because the file exists, and open-existing the one that fails because it is missing.
const CreateCase kCreateCases[] = {
    {"open_existing_present", true, HostOpenAction::kOpenExisting, HOST_OK, false},
    {"open_existing_missing", false, HostOpenAction::kOpenExisting, HOST_FILE_NOT_FOUND, false},
    {"create_new_present", true, HostOpenAction::kCreateNew, HOST_FILE_EXISTS, false},
    {"create_new_missing", false, HostOpenAction::kCreateNew, HOST_OK, true},
    {"open_or_create_present", true, HostOpenAction::kOpenOrCreate, HOST_OK, false},
    {"open_or_create_missing", false, HostOpenAction::kOpenOrCreate, HOST_OK, true},
};

class HostCreateTest : public HostFileTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(HostCreateTest, ReportsOutcomeAndCreation) {
  const CreateCase& c = GetParam();
  // The missing file has a valid parent directory, so its absence alone decides the result.
  std::string path = c.exists ? path_ : dir_.File("missing.ini");
  HostOpenOptions options;
  options.action = c.action;
  HostOpenResult r = HostOpen(path.c_str(), options);
  EXPECT_EQ(r.error, c.error);
  EXPECT_EQ(r.created, c.created);
  if (r.error == HOST_OK) {
    // Neither of the expected sizes, so a call that left it unset would be noticed.
    uint64_t size = 99;
    ASSERT_EQ(HostFileSize(r.handle, &size), HOST_OK);
    EXPECT_EQ(size, c.exists ? 10u : 0u);  // an existing file is never truncated
    HostClose(r.handle);
  } else {
    EXPECT_EQ(r.handle, HOST_NO_FILE);
  }
  // Holds for failed opens too: a refused one neither makes a file nor removes the one that was
  // there.
  EXPECT_EQ(std::filesystem::exists(path), c.exists || c.created);
}

INSTANTIATE_TEST_SUITE_P(Actions, HostCreateTest, ::testing::ValuesIn(kCreateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// These failures come from the path itself, before any sharing or creation rule applies.
TEST_F(HostFileTest, OpenFailuresUseHostCodes) {
  HostOpenOptions create;
  create.action = HostOpenAction::kOpenOrCreate;
  // Linux reports a missing directory as ENOENT, which is the host's "file not found"; a
  // file used as a directory is ENOTDIR, its "path not found".
  EXPECT_EQ(HostOpen(dir_.File("no/such/dir/p.ini").c_str(), create).error, HOST_FILE_NOT_FOUND);
  // path_ is a regular file, so using it as a directory fails with ENOTDIR even though creation is
  // allowed.
  EXPECT_EQ(HostOpen((path_ + "/p.ini").c_str(), create).error, HOST_PATH_NOT_FOUND);
  // Linux lets a directory be opened for reading, so the host has to refuse this one by a check of
  // its own. The read-write open below is refused by the system with EISDIR, and both must give
  // the same code.
  EXPECT_EQ(HostOpen(dir_.path.c_str(), kReadOnlyShared).error, HOST_ACCESS_DENIED);
  EXPECT_EQ(HostOpen(dir_.path.c_str(), kReadWriteDeny).error, HOST_ACCESS_DENIED);
  EXPECT_EQ(HostOpen("", create).error, HOST_FILE_NOT_FOUND);
  // A null path is answered like an empty one instead of being followed.
  EXPECT_EQ(HostOpen(nullptr, create).error, HOST_FILE_NOT_FOUND);
}

// --- positioning, reading, writing -----------------------------------------------------

TEST_F(HostFileTest, SeekReportsThePositionReached) {
  HostOpenResult r = HostOpen(path_.c_str(), kReadWriteDeny);
  ASSERT_EQ(r.error, HOST_OK);
  uint32_t reached = 0;
  // Reading three bytes from position 4 must give "456", which shows that the seek moved the file
  // and did not just report a number.
  EXPECT_EQ(HostSeek(r.handle, 4, &reached), HOST_OK);
  EXPECT_EQ(reached, 4u);
  char buf[8] = {};
  uint32_t got = 0;
  EXPECT_EQ(HostRead(r.handle, buf, 3, &got), HOST_OK);
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(std::string(buf, 3), "456");
  // Beyond the end: the position is taken, a read there yields nothing.
  EXPECT_EQ(HostSeek(r.handle, 100, &reached), HOST_OK);
  // The file holds ten bytes; a seek past them is not held back to its end.
  EXPECT_EQ(reached, 100u);
  EXPECT_EQ(HostRead(r.handle, buf, sizeof buf, &got), HOST_OK);
  // End of file is no error: the call succeeds and the count alone says that nothing came.
  EXPECT_EQ(got, 0u);
  HostClose(r.handle);
}

TEST_F(HostFileTest, WriteSetSizeAndFlushReachTheFile) {
  HostOpenResult r = HostOpen(path_.c_str(), kReadWriteDeny);
  ASSERT_EQ(r.error, HOST_OK);
  uint32_t reached = 0;
  uint32_t written = 0;
  ASSERT_EQ(HostSeek(r.handle, 8, &reached), HOST_OK);
  // Starts two bytes before the end: 'A' and 'B' replace the last digits, 'C' and 'D' extend the
  // file to twelve bytes.
  ASSERT_EQ(HostWrite(r.handle, "ABCD", 4, &written), HOST_OK);
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(HostFlush(r.handle), HOST_OK);
  // Read through a separate stream while the handle is still open, so the bytes must have left the
  // host's side by now.
  EXPECT_EQ(ReadFile(path_), "01234567ABCD");
  // Cuts the file to "012", far below the place where the last write ended.
  ASSERT_EQ(HostSetSize(r.handle, 3), HOST_OK);
  uint64_t size = 0;
  ASSERT_EQ(HostFileSize(r.handle, &size), HOST_OK);
  EXPECT_EQ(size, 3u);
  ASSERT_EQ(HostSetWriteThrough(r.handle, true), HOST_OK);
  // Puts the write exactly at the new end. At the old position, 12, it would leave a gap of zero
  // bytes behind the three that remain.
  ASSERT_EQ(HostSeek(r.handle, 3, &reached), HOST_OK);
  ASSERT_EQ(HostWrite(r.handle, "xy", 2, &written), HOST_OK);
  // The handle keeps working after write-through is switched on in the middle of its use: the two
  // bytes land at the position just sought.
  EXPECT_EQ(ReadFile(path_), "012xy");
  HostClose(r.handle);
}

TEST_F(HostFileTest, ReadOnlyHandleRefusesWrites) {
  HostOpenResult r = HostOpen(path_.c_str(), kReadOnlyShared);
  ASSERT_EQ(r.error, HOST_OK);
  // Starts off zero so that the check below proves the failed write cleared the count.
  uint32_t written = 7;
  // The refusal comes from the system at the write, not from the open. Its EBADF maps to the
  // invalid-handle code, although the handle is valid for reading.
  EXPECT_EQ(HostWrite(r.handle, "x", 1, &written), HOST_INVALID_HANDLE);  // EBADF
  EXPECT_EQ(written, 0u);
  HostClose(r.handle);
  EXPECT_EQ(ReadFile(path_), "0123456789");
}

TEST_F(HostFileTest, UnknownOrClosedHandlesAreInvalid) {
  HostOpenResult r = HostOpen(path_.c_str(), kReadWriteDeny);
  ASSERT_EQ(r.error, HOST_OK);
  ASSERT_EQ(HostClose(r.handle), HOST_OK);
  char buf[4];
  uint32_t n = 0;
  uint64_t size = 0;
  // A handle that was valid once, the value that means none, and a number never handed out.
  // Nothing may be opened before the loop ends, since a freed slot is used again and the first of
  // the three would then be valid.
  for (HostFile h : {r.handle, HOST_NO_FILE, HostFile{60000}}) {
    // A second close is an error and must touch nothing, for the slot or descriptor might by then
    // belong to another file.
    EXPECT_EQ(HostClose(h), HOST_INVALID_HANDLE);
    EXPECT_EQ(HostSeek(h, 0, &n), HOST_INVALID_HANDLE);
    EXPECT_EQ(HostRead(h, buf, 4, &n), HOST_INVALID_HANDLE);
    EXPECT_EQ(HostWrite(h, buf, 4, &n), HOST_INVALID_HANDLE);
    EXPECT_EQ(HostSetSize(h, 0), HOST_INVALID_HANDLE);
    EXPECT_EQ(HostFlush(h), HOST_INVALID_HANDLE);
    EXPECT_EQ(HostFileSize(h, &size), HOST_INVALID_HANDLE);
    EXPECT_EQ(HostFreeSpace(h, &n), HOST_INVALID_HANDLE);
  }
}

// --- free space --------------------------------------------------------------------------

TEST_F(HostFileTest, FreeSpaceIsPinnedBySeamAndRealOtherwise) {
  HostOpenResult r = HostOpen(path_.c_str(), kReadWriteDeny);
  ASSERT_EQ(r.error, HOST_OK);
  uint32_t bytes = 0;
  // A pinned figure comes back as it is, whatever the disk really has free.
  HostFaultSetFreeSpace(10);
  ASSERT_EQ(HostFreeSpace(r.handle, &bytes), HOST_OK);
  EXPECT_EQ(bytes, 10u);
  // Zero is a figure like any other and stands for a full disk; only an empty optional takes the
  // pin away.
  HostFaultSetFreeSpace(0);
  ASSERT_EQ(HostFreeSpace(r.handle, &bytes), HOST_OK);
  EXPECT_EQ(bytes, 0u);
  HostFaultSetFreeSpace(std::nullopt);
  bytes = 0;
  ASSERT_EQ(HostFreeSpace(r.handle, &bytes), HOST_OK);
  struct statvfs vfs;
  ASSERT_EQ(statvfs(dir_.path.c_str(), &vfs), 0);
  // The blocks open to ordinary users times the fragment size. The cast comes first so that the
  // product is formed in 64 bits and cannot wrap on a large disk.
  uint64_t real = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  // The host reports free space in 32 bits. A disk with 5 GiB free must read as the largest value,
  // not as the 1 GiB that would be left after cutting off the high bits.
  if (real >= 0xFFFFFFFFull) {
    EXPECT_EQ(bytes, 0xFFFFFFFFu);  // saturated
  } else {
    // Other writers may change the figure between the two queries; it is the same order.
    EXPECT_NEAR(static_cast<double>(bytes), static_cast<double>(real), 64.0 * 1024 * 1024);
  }
  HostClose(r.handle);
}

// --- path operations ---------------------------------------------------------------------

TEST_F(HostFileTest, AttributesTellExistenceAndKind) {
  uint32_t attrs = 0xFF;
  EXPECT_EQ(HostQueryAttributes(path_.c_str(), &attrs), HOST_OK);
  EXPECT_EQ(attrs & HOST_ATTR_DIRECTORY, 0u);
  EXPECT_EQ(HostQueryAttributes(dir_.path.c_str(), &attrs), HOST_OK);
  EXPECT_NE(attrs & HOST_ATTR_DIRECTORY, 0u);
  // The query follows the same errno rules as an open: a missing name and a missing parent are
  // both "file not found", while a regular file used as a directory is "path not found".
  EXPECT_EQ(HostQueryAttributes(dir_.File("missing").c_str(), &attrs), HOST_FILE_NOT_FOUND);
  EXPECT_EQ(HostQueryAttributes(dir_.File("missing/x").c_str(), &attrs), HOST_FILE_NOT_FOUND);
  EXPECT_EQ(HostQueryAttributes((path_ + "/x").c_str(), &attrs), HOST_PATH_NOT_FOUND);
  EXPECT_EQ(HostQueryAttributes("", &attrs), HOST_FILE_NOT_FOUND);
}

// The entry at a path itself, a symbolic link not followed; and an open that takes only a
// regular file the path names itself, never blocking on a pipe.
TEST_F(HostFileTest, EntriesAndOpensThatFollowNoLink) {
  const std::string link = dir_.File("link");
  const std::string fifo = dir_.File("fifo");
  // Points at the regular file, so a query or open that followed it would report a regular file
  // and succeed.
  std::filesystem::create_symlink(path_, link);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The same table serves the query and the open: each path must show its own kind, and only the
  // regular file may be opened.
  const struct {
    std::string path;
    HostEntryKind kind;
  } entries[] = {{path_, HostEntryKind::kRegular},
                 {dir_.path.string(), HostEntryKind::kDirectory},
                 {link, HostEntryKind::kSymlink},
                 {fifo, HostEntryKind::kOther}};
  HostOpenOptions noFollow = kReadWriteDeny;
  // The sole difference from the usual deny-write open, so the refusals of the link and the pipe
  // come from this flag.
  noFollow.noFollow = true;
  for (const auto& e : entries) {
    SCOPED_TRACE(e.path);
    HostEntryKind kind = HostEntryKind::kOther;
    ASSERT_EQ(HostQueryEntry(e.path.c_str(), &kind), HOST_OK);
    EXPECT_EQ(kind, e.kind);
    const HostOpenResult opened = HostOpen(e.path.c_str(), noFollow);
    // Everything but a regular file gives one code, access denied. For a link this cannot come
    // from the errno mapping alone: an open with O_NOFOLLOW fails there with ELOOP, which maps to
    // "path not found".
    EXPECT_EQ(opened.error, e.kind == HostEntryKind::kRegular ? HOST_OK : HOST_ACCESS_DENIED);
    if (opened.error == HOST_OK) {
      char byte = 0;
      uint32_t got = 0;
      // Reading the first byte shows that the handle opened this way is usable and stands at the
      // start.
      EXPECT_EQ(HostRead(opened.handle, &byte, 1, &got), HOST_OK);
      EXPECT_EQ(byte, '0');
      HostClose(opened.handle);
    }
  }
  HostEntryKind kind = HostEntryKind::kOther;
  EXPECT_EQ(HostQueryEntry(dir_.File("missing").c_str(), &kind), HOST_FILE_NOT_FOUND);
  // The file was opened for writing but must come out unchanged.
  EXPECT_EQ(ReadFile(path_), "0123456789");
}

TEST_F(HostFileTest, RenameNeverReplacesAndDeleteRemoves) {
  std::string other = dir_.File("q.ini");
  WriteFile(other, "other");
  // The system's plain rename would silently replace the target, so the host has to prevent that.
  // The code is access denied, not the "file exists" that EEXIST maps to.
  EXPECT_EQ(HostRename(path_.c_str(), other.c_str()), HOST_ACCESS_DENIED);
  EXPECT_EQ(ReadFile(other), "other");
  std::string moved = dir_.File("moved.ini");
  EXPECT_EQ(HostRename(path_.c_str(), moved.c_str()), HOST_OK);
  EXPECT_EQ(ReadFile(moved), "0123456789");
  EXPECT_FALSE(std::filesystem::exists(path_));
  // The file has moved away already, so the source is what is missing here.
  EXPECT_EQ(HostRename(path_.c_str(), dir_.File("again").c_str()), HOST_FILE_NOT_FOUND);
  EXPECT_EQ(HostDelete(moved.c_str()), HOST_OK);
  EXPECT_FALSE(std::filesystem::exists(moved));
  // Deleting twice is reported, not passed over as done.
  EXPECT_EQ(HostDelete(moved.c_str()), HOST_FILE_NOT_FOUND);
}

TEST_F(HostFileTest, ReplaceRenamesOverAnExistingFile) {
  std::string other = dir_.File("q.ini");
  WriteFile(other, "other");
  // The counterpart of HostRename: the old contents of the target are gone and the source name
  // with them.
  EXPECT_EQ(HostReplace(path_.c_str(), other.c_str()), HOST_OK);
  EXPECT_EQ(ReadFile(other), "0123456789");
  EXPECT_FALSE(std::filesystem::exists(path_));
  // A missing target is simply made; a missing source changes nothing.
  std::string fresh = dir_.File("fresh.ini");
  // other holds the digits now, after the first replace, and passes them on to a name that did not
  // exist.
  EXPECT_EQ(HostReplace(other.c_str(), fresh.c_str()), HOST_OK);
  EXPECT_EQ(ReadFile(fresh), "0123456789");
  // The step before used up the source. The target must survive this failure, so it may not be
  // removed before the rename is known to work.
  EXPECT_EQ(HostReplace(other.c_str(), fresh.c_str()), HOST_FILE_NOT_FOUND);
  EXPECT_EQ(ReadFile(fresh), "0123456789");
  // A directory at the target is not replaced by a file.
  std::string sub = dir_.File("sub");
  std::filesystem::create_directory(sub);
  // Which error comes back is left open; what counts is that the directory stays, and that the
  // source file keeps its name and contents.
  EXPECT_NE(HostReplace(fresh.c_str(), sub.c_str()), HOST_OK);
  EXPECT_TRUE(std::filesystem::is_directory(sub));
  EXPECT_EQ(ReadFile(fresh), "0123456789");
}

}  // namespace

}  // namespace profkit
