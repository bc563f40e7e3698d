// Profile handles: the open-profile table (shared entries, reuse of the highest free index,
// the 60-entry limit), what opening does to the file (creation, the image, refusals) and
// closing.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/host_env.h"
#include "host/host_fault.h"
#include "host/host_journal.h"
#include "profile/service/profile_open.h"
#include "profile/service/profile_slots.h"
#include "profile/service/profile_write.h"
#include "profile_file_fixture.h"

namespace profkit {

namespace {

const Bytes kEmptyProfile = HexBytes("ffffffff 00000000 14000000 00000000 00000000");

using ProfileHandlesTest = ProfileFileTest;

TEST_F(ProfileHandlesTest, SameNameSharesOneEntryCountedByReferences) {
  const uint32_t h = Open("x.ini");
  ASSERT_EQ(h, 1u);
  const uint32_t reads = HostFaultCount(HostFaultOp::kRead);
  EXPECT_EQ(Open("x.ini"), h);  // no second open of the file, no second read of the image
  EXPECT_EQ(HostFaultCount(HostFaultOp::kRead), reads);
  EXPECT_EQ(Service().profiles.count, 1u);
  EXPECT_EQ(ProfileEntry(h).refCount, 2u);

  EXPECT_EQ(CloseProfile(h), 1u);  // a reference dropped, the file stays open
  EXPECT_TRUE(IsValidProfileHandle(h));
  EXPECT_EQ(CloseProfile(h), 1u);  // the last one: file closed, entry free
  EXPECT_FALSE(IsValidProfileHandle(h));
  EXPECT_EQ(ProfileEntry(h).fileName[0], '\0');
  EXPECT_EQ(ProfileEntry(h).image.data.size(), 0u);
  EXPECT_EQ(CloseProfile(h), 0u);  // already closed
  EXPECT_EQ(Store().statusWord, PRF_INVALID_HANDLE);
}

TEST_F(ProfileHandlesTest, AnotherTextForTheSameFileMeetsDenyWrite) {
  const uint32_t h = Open("x.ini");
  ASSERT_NE(h, 0u);
  // Names are not normalised: "./x.ini" is a different entry, and the host refuses it
  // read/write and read-only alike while the first handle holds the file.
  const std::string other = dir.path.string() + "/./x.ini";
  EXPECT_EQ(OpenProfile(0, other.c_str()), 0u);
  EXPECT_EQ(Store().statusWord, PRF_OPEN_FAILED);
  EXPECT_EQ(CloseProfile(h), 1u);
  EXPECT_EQ(OpenProfile(0, other.c_str()), h);  // the freed entry, under the other text
}

TEST_F(ProfileHandlesTest, HighestFreeIndexIsReused) {
  ASSERT_EQ(Open("a.ini"), 1u);
  ASSERT_EQ(Open("b.ini"), 2u);
  ASSERT_EQ(Open("c.ini"), 3u);
  ASSERT_EQ(CloseProfile(1), 1u);
  ASSERT_EQ(CloseProfile(3), 1u);
  EXPECT_EQ(Open("d.ini"), 3u);
  EXPECT_EQ(Open("e.ini"), 1u);
  EXPECT_EQ(Open("f.ini"), 4u);  // none free: the table grows
  EXPECT_EQ(Service().profiles.count, 4u);
  EXPECT_STREQ(ProfileEntry(1).fileName, Path("e.ini").c_str());
}

TEST_F(ProfileHandlesTest, FullTableRefusesAndLeavesNoTrace) {
  for (uint32_t i = 1; i <= PROFILE_TABLE_LIMIT; ++i) {
    ASSERT_EQ(Open("p" + std::to_string(i) + ".ini"), i);
  }
  // A new name that would have been created: refused, and no file is left behind.
  EXPECT_EQ(Open("new.ini"), 0u);
  EXPECT_EQ(Store().statusWord, PRF_OPEN_FAILED);
  EXPECT_FALSE(std::filesystem::exists(Path("new.ini")));
  // An existing file: refused, untouched, and not left open or locked.
  ASSERT_TRUE(WriteFileBytes(Path("old.ini"), kEmptyProfile));
  EXPECT_EQ(Open("old.ini"), 0u);
  EXPECT_EQ(FileBytes("old.ini"), kEmptyProfile);
  EXPECT_EQ(Service().profiles.count, PROFILE_TABLE_LIMIT);
  // A name already open still gets its handle.
  EXPECT_EQ(Open("p7.ini"), 7u);

  ASSERT_EQ(CloseProfile(17), 1u);
  EXPECT_EQ(Open("old.ini"), 17u);
  EXPECT_EQ(Service().profiles.count, PROFILE_TABLE_LIMIT);
}

struct DriveCase {
  const char* name;
  uint16_t drive;
};

TEST_F(ProfileHandlesTest, DriveFromTheNameOrTheCurrentDrive) {
  const DriveCase cases[] = {
      {"b:x.ini", 2},
      {"B:y.ini", 2},
      {"a:a.ini", 1},
      {"z:z.ini", 26},
      {"Z:w.ini", 26},
      {"x.ini", HostCurrentDrive()},     // no colon
      {"ab:c.ini", HostCurrentDrive()},  // colon not in second place
      {"1:n.ini", HostCurrentDrive()},   // no letter before the colon
  };
  // Names like "b:x.ini" are relative host paths: run them inside the test directory.
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t h = OpenProfile(0, c.name);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(ProfileEntry(h).drive, c.drive);
    EXPECT_EQ(CloseProfile(h), 1u);
  }
  std::filesystem::current_path(saved);
  EXPECT_EQ(HostCurrentDrive(), 3u);
}

TEST_F(ProfileHandlesTest, MissingFileIsCreatedWithTheEmptyHeaderBeforeTheImage) {
  const uint32_t h = Open("new.ini");
  ASSERT_NE(h, 0u);
  EXPECT_EQ(FileBytes("new.ini"), kEmptyProfile);
  const FileImage& image = ProfileEntry(h).image;
  EXPECT_EQ(image.imageLength, 20u);
  EXPECT_EQ(image.knownFileLength, 20u);
  EXPECT_EQ(image.imageHandle, ProfileEntry(h).fileHandle);
  EXPECT_EQ(Bytes(image.data.begin(), image.data.begin() + 20), kEmptyProfile);
}

TEST_F(ProfileHandlesTest, ExistingFileIsLoadedIntoTheImage) {
  // Header claiming 24 bytes, then four bytes that belong to nothing.
  const Bytes file = HexBytes("ffffffff 00000000 18000000 00000000 00000000 01020304");
  ASSERT_TRUE(WriteFileBytes(Path("x.ini"), file));
  const uint32_t h = Open("x.ini");
  ASSERT_NE(h, 0u);
  const FileImage& image = ProfileEntry(h).image;
  ASSERT_EQ(image.imageLength, 24u);
  EXPECT_EQ(Bytes(image.data.begin(), image.data.begin() + 24), file);
  EXPECT_EQ(FileBytes("x.ini"), file);  // opening writes nothing
  EXPECT_STREQ(ProfileEntry(h).fileName, Path("x.ini").c_str());
}

TEST_F(ProfileHandlesTest, FileShorterThanTheHeaderIsRefusedAndLeftAlone) {
  for (size_t size : {1u, 19u}) {
    SCOPED_TRACE(size);
    const Bytes bytes(kEmptyProfile.begin(), kEmptyProfile.begin() + size);
    ASSERT_TRUE(WriteFileBytes(Path("short.ini"), bytes));
    EXPECT_EQ(Open("short.ini"), 0u);
    EXPECT_EQ(Store().statusWord, PRF_OPEN_FAILED);
    EXPECT_EQ(FileBytes("short.ini"), bytes);
    EXPECT_EQ(Service().profiles.count, 0u);
  }
  ASSERT_TRUE(WriteFileBytes(Path("short.ini"), kEmptyProfile));
  EXPECT_EQ(Open("short.ini"), 1u);
}

TEST_F(ProfileHandlesTest, HeaderWithFileEndInsideItIsRefusedAndLeftAlone) {
  // A fileEnd below 20 would place the first block the store obtains over the header: the
  // stamp of a 16-byte fileEnd landed at offset 16, and a fileEnd of 0 cut the file to 20.
  const Bytes files[] = {
      HexBytes("ffffffff 00000000 10000000 00000000 00000000"),
      HexBytes("ffffffff 00000000 00000000 00000000 00000000 0102030405060708"),
      Bytes(100, 0),
  };
  for (const Bytes& bytes : files) {
    SCOPED_TRACE(ToHex(bytes));
    ASSERT_TRUE(WriteFileBytes(Path("bad.ini"), bytes));
    EXPECT_EQ(Open("bad.ini"), 0u);
    EXPECT_EQ(Store().statusWord, PRF_OPEN_FAILED);
    EXPECT_FALSE(IsValidProfileHandle(1));
    EXPECT_EQ(WriteProfileString(1, "VX_INFO", "Version", "2.1"), 0u);
    EXPECT_EQ(FileBytes("bad.ini"), bytes);
  }
  // Not left open or locked: once mended, it opens.
  ASSERT_TRUE(WriteFileBytes(Path("bad.ini"), kEmptyProfile));
  EXPECT_EQ(Open("bad.ini"), 1u);
}

// A new profile appears whole or not at all: whichever step of its creation fails (the
// unnamed file, its header, the header's sync, the link to its name, the directory's
// sync), the open fails, says which, and leaves no file in the directory.
TEST_F(ProfileHandlesTest, CreatedFileWhoseHeaderDidNotArriveIsNeverThere) {
  const struct {
    HostFaultOp op;
    uint32_t nth;
    const char* reason;
  } steps[] = {
      // The first open finds nothing.
      {HostFaultOp::kOpen, 2, "the new file cannot be made (open): general failure"},
      {HostFaultOp::kWrite, 1, "its header cannot be written (write): general failure"},
      {HostFaultOp::kFlush, 1, "its header cannot be synced (fdatasync): general failure"},
      {HostFaultOp::kRename, 1, "it cannot be given its name (link): general failure"},
      {HostFaultOp::kFlush, 2, "its directory cannot be synced (fsync): general failure"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.reason);
    HostFaultReset();
    HostFaultArm(s.op, s.nth, HostFaultKind::kFail);
    EXPECT_EQ(Open("new.ini"), 0u);
    EXPECT_TRUE(HostFaultFired());
    EXPECT_EQ(Store().statusWord, PRF_OPEN_FAILED);
    EXPECT_EQ(OpenFailureReason(), s.reason);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                            std::filesystem::directory_iterator()),
              0)
        << "a failed creation leaves nothing";
  }
  HostFaultReset();
  EXPECT_EQ(Open("new.ini"), 1u);
  EXPECT_EQ(FileBytes("new.ini"), kEmptyProfile);
}

// An empty file with no journal beside it is what an interrupted creation of an earlier
// build left: it is taken as missing and made the empty profile. With a journal beside it,
// it is not known to hold nothing: refused and left as it is.
TEST_F(ProfileHandlesTest, EmptyFileWithoutAJournalIsTakenAsNew) {
  ASSERT_TRUE(WriteFileBytes(Path("empty.ini"), Bytes{}));
  const uint32_t h = Open("empty.ini");
  ASSERT_NE(h, 0u);
  EXPECT_TRUE(Store().openCreated);
  EXPECT_EQ(FileBytes("empty.ini"), kEmptyProfile);
  EXPECT_EQ(ProfileEntry(h).image.knownFileLength, 20u);
  EXPECT_EQ(CloseProfile(h), 1u);

  ASSERT_TRUE(WriteFileBytes(Path("journaled.ini"), Bytes{}));
  ASSERT_TRUE(WriteFileBytes(Path("journaled.ini-journal"), Bytes{'P', 'R', 'F'}));
  EXPECT_EQ(Open("journaled.ini"), 0u);
  EXPECT_EQ(Store().statusWord, PRF_OPEN_FAILED);
  EXPECT_EQ(FileBytes("journaled.ini"), Bytes{});

  // A header that cannot be written leaves it empty, as it was.
  ASSERT_TRUE(WriteFileBytes(Path("empty2.ini"), Bytes{}));
  HostFaultArm(HostFaultOp::kFlush, 1, HostFaultKind::kFail);
  EXPECT_EQ(Open("empty2.ini"), 0u);
  EXPECT_EQ(OpenFailureReason(), "the empty file's header cannot be written: general failure");
  EXPECT_EQ(FileBytes("empty2.ini"), Bytes{});
}

// A pipe or a device is refused before it is opened (an open or read of one could wait for
// ever), and so is a file larger than 32-bit offsets address, with their reasons.
TEST_F(ProfileHandlesTest, PipesDevicesAndHugeFilesAreRefused) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {Path("fifo"), "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {"/dev/null", "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(OpenProfile(0, c.path.c_str()), 0u);
    EXPECT_EQ(Store().statusWord, PRF_OPEN_FAILED);
    EXPECT_EQ(OpenFailureReason(), c.reason);
  }
  // Sparse: takes no room on the disk.
  ASSERT_TRUE(WriteFileBytes(Path("huge.ini"), kEmptyProfile));
  std::filesystem::resize_file(Path("huge.ini"), (uint64_t{5} << 30));
  EXPECT_EQ(Open("huge.ini"), 0u);
  EXPECT_EQ(Store().statusWord, PRF_OPEN_FAILED);
  EXPECT_EQ(OpenFailureReason(),
            "larger than 4 GiB, more than a profile's 32-bit offsets can address");
  EXPECT_EQ(Service().profiles.count, 0u);
}

TEST_F(ProfileHandlesTest, ReferenceCountAtItsTopTakesNoMore) {
  const uint32_t h = Open("x.ini");
  ASSERT_EQ(h, 1u);
  ProfileEntry(h).refCount = 65535;  // as after 65535 opens of the same name
  EXPECT_EQ(Open("x.ini"), 0u);
  EXPECT_EQ(Store().statusWord, PRF_OPEN_FAILED);
  EXPECT_EQ(ProfileEntry(h).refCount, 65535u);
  EXPECT_TRUE(IsValidProfileHandle(h));
  // The entry is still in use, so a new name does not take it over.
  EXPECT_EQ(Open("y.ini"), 2u);
  EXPECT_EQ(AddProfileRef(1), 0u);
  ProfileEntry(h).refCount = 1;
  EXPECT_EQ(CloseProfile(h), 1u);
}

TEST_F(ProfileHandlesTest, FileThatCannotBeOpenedGivesHandle0) {
  EXPECT_EQ(Open("no-such-dir/x.ini"), 0u);
  EXPECT_EQ(Store().statusWord, PRF_OPEN_FAILED);
  EXPECT_EQ(Open(""), 0u);  // the directory itself
  EXPECT_EQ(OpenProfile(0, ""), 0u);
  EXPECT_EQ(Service().profiles.count, 0u);
}

TEST_F(ProfileHandlesTest, ReadOnlyFileIsOpenedForReading) {
  ASSERT_TRUE(WriteFileBytes(Path("ro.ini"), kEmptyProfile));
  ASSERT_EQ(::chmod(Path("ro.ini").c_str(), 0444), 0);
  if (::access(Path("ro.ini").c_str(), W_OK) == 0) {
    GTEST_SKIP() << "running with permission to write any file: access cannot be denied";
  }
  const uint32_t h = Open("ro.ini");
  ASSERT_NE(h, 0u);
  uint32_t size = 99;
  EXPECT_EQ(QueryProfileSize(h, nullptr, nullptr, &size), 1u);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(FileBytes("ro.ini"), kEmptyProfile);
}

TEST_F(ProfileHandlesTest, NoMemoryForTheImageReleasesTheEntryAndTheFile) {
  ASSERT_TRUE(WriteFileBytes(Path("x.ini"), kEmptyProfile));
  HostFaultArm(HostFaultOp::kAllocate, 1,
               HostFaultKind::kFail);  // the image block is the one block an existing file needs
  EXPECT_EQ(Open("x.ini"), 0u);
  EXPECT_EQ(Store().statusWord, PRF_NO_MEMORY);
  EXPECT_FALSE(IsValidProfileHandle(1));
  HostFaultReset();
  EXPECT_EQ(Open("x.ini"), 1u);  // the file was closed: its lock is gone
}

TEST_F(ProfileHandlesTest, NamesUpTo1023BytesAreCarriedWhole) {
  // Build a path of exactly 1023 bytes out of nested directories.
  std::string path = dir.path.string();
  while (path.size() + 1 + 200 + 6 < 1023) {
    path += "/" + std::string(200, 'd');
    std::filesystem::create_directory(path);
  }
  path += "/" + std::string(1023 - path.size() - 1 - 4, 'f') + ".ini";
  ASSERT_EQ(path.size(), 1023u);
  const uint32_t h = OpenProfile(0, path.c_str());
  ASSERT_NE(h, 0u);
  EXPECT_STREQ(ProfileEntry(h).fileName, path.c_str());
  EXPECT_EQ(FindProfileByName(path.c_str()), h);

  // One byte more is refused before a request is sent; nothing is created.
  const std::string longer = path.substr(0, path.size() - 4) + "x.ini";
  ASSERT_EQ(longer.size(), 1024u);
  ClearErrorHookRecord();
  EXPECT_EQ(OpenProfile(0, longer.c_str()), 0u);
  EXPECT_EQ(HookedCodes(), std::vector<uint16_t>{PRF_INVALID_PARAMETER});
  EXPECT_FALSE(std::filesystem::exists(longer));
}

TEST_F(ProfileHandlesTest, CloseOfAHandleNamingNoOpenProfileFails) {
  ASSERT_EQ(Open("x.ini"), 1u);
  for (uint32_t h : {PROFILE_ANY, PROFILE_USER, PROFILE_SYSTEM, 2u, 61u}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(CloseProfile(h), 0u);
    EXPECT_EQ(Store().statusWord, PRF_INVALID_HANDLE);
  }
  EXPECT_TRUE(IsValidProfileHandle(1));
}

TEST_F(ProfileHandlesTest, HandleCheck) {
  ASSERT_EQ(Open("a.ini"), 1u);
  ASSERT_EQ(Open("b.ini"), 2u);
  ASSERT_EQ(CloseProfile(2), 1u);
  const std::pair<uint32_t, bool> cases[] = {
      {0, false},
      {1, true},
      {2, false},  // freed
      {3, false},  // above the count
      {PROFILE_USER, false},
      {PROFILE_SYSTEM, false},
      {0x10000, false},  // low 16 bits 0: entry 0 is never handed out
      {0x10001, true},   // only the low 16 bits index the table
  };
  for (const auto& [handle, valid] : cases) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(IsValidProfileHandle(handle), valid);
  }
}

TEST_F(ProfileHandlesTest, TableStepsRefuseIndexesNamingNoEntry) {
  ASSERT_EQ(Open("a.ini"), 1u);
  for (uint16_t index : {0, 2, 60}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(InitProfileSlot(index, "n", 5), 0u);
    EXPECT_EQ(ReleaseProfileSlot(index), 0u);
    EXPECT_EQ(AddProfileRef(index), 0u);
    EXPECT_EQ(DropProfileRef(index), 0u);
  }
  EXPECT_EQ(Service().profiles.entries[0].refCount, 0u);
  EXPECT_EQ(FindProfileByName(""), 0u);
  EXPECT_EQ(FindProfileByName(Path("A.INI").c_str()), 0u);  // case-sensitive
  EXPECT_EQ(FindProfileByName(Path("a.ini").c_str()), 1u);
  EXPECT_EQ(AddProfileRef(1), 2u);
  EXPECT_EQ(DropProfileRef(1), 1u);
}

}  // namespace

// The syncs a close makes, failing: a failed sync is a failed close, unless a later sync
// makes up for it. Written with write-through off, the close syncs the file once. Written
// with it on, the close removes the journal and syncs the directory; when that removal is
// not known to be durable, the journal's invalidation is synced instead.
TEST_F(ProfileHandlesTest, ASyncThatFailsAtTheCloseFailsTheClose) {
  struct Fault {
    HostFaultOp op;
    uint32_t nth;
  };
  struct Case {
    const char* name;
    bool writeThrough;
    std::vector<Fault> faults;
    uint32_t closed;
    bool stray = false;  // the journal stays, and the close names it
  } const cases[] = {
      {"file sync", false, {{HostFaultOp::kFlush, 1}}, 0},
      {"no fault, write-through off", false, {}, 1},
      {"directory sync, invalidation synced", true, {{HostFaultOp::kFlush, 1}}, 1},
      // A removal that fails once is tried again and goes through.
      {"journal removal once", true, {{HostFaultOp::kDelete, 1}}, 1},
      {"journal removal twice, invalidation synced",
       true,
       {{HostFaultOp::kDelete, 1}, {HostFaultOp::kDelete, 2}},
       1,
       true},
      {"journal removal twice and invalidation sync",
       true,
       {{HostFaultOp::kDelete, 1}, {HostFaultOp::kDelete, 2}, {HostFaultOp::kFlush, 1}},
       0,
       true},
      {"no fault, write-through on", true, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Path("s.ini"));
    SetServiceOptions(SERVICE_OPTION_WRITE_THROUGH, c.writeThrough ? 1 : 0);
    const uint32_t h = Open("s.ini");
    ASSERT_NE(h, 0u);
    ASSERT_EQ(WriteProfileString(h, "A", "k", "v"), 1u);
    SetServiceOptions(SERVICE_OPTION_WRITE_THROUGH, 1);
    HostFaultReset();
    for (const Fault& f : c.faults) HostFaultArm(f.op, f.nth, HostFaultKind::kFail);
    Store().strayJournal.clear();
    EXPECT_EQ(CloseProfile(h), c.closed);
    EXPECT_EQ(HostFaultFired(), !c.faults.empty());
    EXPECT_EQ(std::filesystem::exists(Path("s.ini") + "-journal"), c.stray);
    EXPECT_EQ(Store().strayJournal.empty(), !c.stray);
    if (c.stray) {
      EXPECT_EQ(StrayJournalNote(), "its journal " + JournalPathFor(Path("s.ini")) +
                                        " could not be removed (general failure); every change "
                                        "is in the file, and the journal, invalidated, is "
                                        "removed by the next open");
    }
    HostFaultReset();
    std::filesystem::remove(Path("s.ini") + "-journal");
  }
}

}  // namespace profkit
