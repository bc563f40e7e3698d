// OpenProfileToRead: the engine's open for reading only. It takes read access and the
// shared lock (other readers share the file, writers are kept out), creates and writes
// nothing, and recovers a waiting journal only when it can take the exclusive lock.
#include <filesystem>
#include <string>

#include "host/host_file.h"
#include "profile/service/profile_open.h"
#include "profile/service/profile_query.h"
#include "profile/service/profile_write.h"
#include "profile_file_fixture.h"

namespace profkit {

namespace {

const Bytes kEmptyProfile = HexBytes("ffffffff 00000000 14000000 00000000 00000000");

using ProfileOpenReadTest = ProfileFileTest;

// A host open of path with the deny-write lock, read/write (exclusive) or read-only (shared).
HostError LockedOpen(const std::string& path, bool write, HostFile* file) {
  HostOpenOptions options;
  options.access = write ? HostAccess::kReadWrite : HostAccess::kReadOnly;
  options.denyWrite = true;
  const HostOpenResult r = HostOpen(path.c_str(), options);
  *file = r.handle;
  return r.error;
}

TEST_F(ProfileOpenReadTest, TakesTheSharedLockAndWritesNothing) {
  ASSERT_TRUE(WriteFileBytes(Path("r.ini"), kEmptyProfile));
  const uint32_t h = OpenProfileToRead(Path("r.ini").c_str());
  ASSERT_NE(h, 0u);
  HostFile other = HOST_NO_FILE;
  EXPECT_EQ(LockedOpen(Path("r.ini"), false, &other), HOST_OK);  // another reader shares it
  HostClose(other);
  EXPECT_EQ(LockedOpen(Path("r.ini"), true, &other), HOST_SHARING_VIOLATION);  // no writer
  EXPECT_EQ(WriteProfileString(h, "A", "k", "v"), 0u);                         // read access only
  EXPECT_EQ(CloseProfile(h), 1u);
  EXPECT_EQ(FileBytes("r.ini"), kEmptyProfile);
  EXPECT_EQ(LockedOpen(Path("r.ini"), true, &other), HOST_OK);  // closed: the lock is gone
  HostClose(other);
}

// Beside another reader's shared lock it opens; beside a writer's lock it is refused.
TEST_F(ProfileOpenReadTest, SharesWithReadersAndNotWithWriters) {
  ASSERT_TRUE(WriteFileBytes(Path("r.ini"), kEmptyProfile));
  for (const bool write : {false, true}) {
    SCOPED_TRACE(write ? "writer" : "reader");
    HostFile other = HOST_NO_FILE;
    ASSERT_EQ(LockedOpen(Path("r.ini"), write, &other), HOST_OK);
    const uint32_t h = OpenProfileToRead(Path("r.ini").c_str());
    EXPECT_EQ(h != 0, !write);
    if (h != 0) {
      EXPECT_EQ(CloseProfile(h), 1u);
    }
    HostClose(other);
  }
}

// A missing file is not created, an empty one not given a header: both are refused.
TEST_F(ProfileOpenReadTest, CreatesNothing) {
  EXPECT_EQ(OpenProfileToRead(Path("missing.ini").c_str()), 0u);
  EXPECT_FALSE(std::filesystem::exists(Path("missing.ini")));
  ASSERT_TRUE(WriteFileBytes(Path("empty.ini"), Bytes{}));
  EXPECT_EQ(OpenProfileToRead(Path("empty.ini").c_str()), 0u);
  EXPECT_EQ(std::filesystem::file_size(Path("empty.ini")), 0u);
}

}  // namespace

}  // namespace profkit
