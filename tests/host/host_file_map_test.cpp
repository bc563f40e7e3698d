// Mapped files: the bytes as the file holds them, a file cut short under its mapping read as
// zeros and reported, a bus error that is no mapping's handled as without the guard, and the
// mapping counted and faulted as a read.
#include "host/host_file_map.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "host/host_fault.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

// The tests cut and map files at multiples of this, since a mapping loses its backing by whole
// pages.
constexpr size_t kPage = 4096;

// Gives each test a file of a little over three pages, open for reading only; a test maps it
// through file_ and unmaps before TearDown closes the handle.
class HostFileMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HostFaultReset();
    path_ = dir_.File("p.ini");
    bytes_.assign(3 * kPage + 100, 'a');
    // The alphabet does not divide a page evenly: 4096 % 26 is 14, so the second page starts with
    // 'o' where the first starts with 'a', and a page mapped from the wrong offset would show. No
    // byte is zero, which keeps file contents apart from the zeros of a cut mapping.
    for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<char>('a' + i % 26);
    std::ofstream(path_, std::ios::binary) << bytes_;
    const HostOpenResult opened = HostOpenToRead(path_.c_str());
    ASSERT_EQ(opened.error, HOST_OK);
    file_ = opened.handle;
  }
  void TearDown() override {
    HostClose(file_);
    HostFaultReset();
  }

  TempDir dir_;
  std::string path_;
  std::string bytes_;
  HostFile file_ = HOST_NO_FILE;
};

TEST_F(HostFileMapTest, HoldsTheFilesBytesForEitherUse) {
  // The use must not change what is read, only how the mapping is asked for.
  for (const HostMapUse use : {HostMapUse::kPath, HostMapUse::kWhole}) {
    HostFileMap map;
    ASSERT_EQ(HostMapFile(file_, bytes_.size(), use, &map), HOST_OK);
    EXPECT_EQ(std::string(map.bytes, map.size), bytes_);
    EXPECT_FALSE(HostMapCutShort(map));
    HostUnmapFile(&map);
    EXPECT_EQ(map.bytes, nullptr);
  }
}

TEST_F(HostFileMapTest, AFileCutShortUnderTheMappingReadsAsZerosAndIsReported) {
  HostFileMap map, other;
  ASSERT_EQ(HostMapFile(file_, bytes_.size(), HostMapUse::kPath, &map), HOST_OK);
  // This mapping covers just the first page, which survives the cut below, so it never meets a
  // missing page.
  ASSERT_EQ(HostMapFile(file_, kPage, HostMapUse::kPath, &other), HOST_OK);
  ASSERT_EQ(::truncate(path_.c_str(), kPage), 0);
  EXPECT_EQ(map.bytes[kPage - 1], bytes_[kPage - 1]) << "what is still there reads as it was";
  // Cutting the file marks nothing by itself; the mapping learns of it when a lost page is
  // touched.
  EXPECT_FALSE(HostMapCutShort(map));
  // Volatile keeps the compiler from dropping or moving the read, which must happen between the
  // two checks of the mark. Offset 8197 lies in the third page, wholly behind the 4096 bytes left,
  // so the access raises SIGBUS.
  const volatile char* past = map.bytes + 2 * kPage + 5;
  EXPECT_EQ(*past, '\0');
  EXPECT_TRUE(HostMapCutShort(map));
  // Byte 12338 is in the last page, not the one touched first, and still inside the 12388 bytes
  // mapped.
  EXPECT_EQ(map.bytes[3 * kPage + 50], '\0') << "the rest of the mapping is zeros too";
  EXPECT_FALSE(HostMapCutShort(other)) << "only the mapping touched is marked";
  HostUnmapFile(&map);
  HostUnmapFile(&other);
  // A slot freed is clean for the next mapping.
  ASSERT_EQ(HostMapFile(file_, kPage, HostMapUse::kPath, &map), HOST_OK);
  EXPECT_FALSE(HostMapCutShort(map));
  HostUnmapFile(&map);
}

TEST_F(HostFileMapTest, ABusErrorThatIsNoMappingsEndsTheProcessAsBefore) {
  HostFileMap map;
  // A live mapping is held so that the signal is judged while there is a mapping it could be
  // mistaken for.
  ASSERT_EQ(HostMapFile(file_, bytes_.size(), HostMapUse::kPath, &map), HOST_OK);
  // Ended by the signal, or by a sanitizer's report of it: never carried on.
  EXPECT_EXIT(
      ::raise(SIGBUS),
      [](int status) {
        return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
      },
      "");
  HostUnmapFile(&map);
}

TEST_F(HostFileMapTest, TooManyMappingsAtOnceAreRefused) {
  // One more than can be held, so the last entry is the one refused.
  HostFileMap maps[kHostMapsHeld + 1];
  for (int i = 0; i < kHostMapsHeld; ++i) {
    ASSERT_EQ(HostMapFile(file_, kPage, HostMapUse::kPath, &maps[i]), HOST_OK);
  }
  EXPECT_EQ(HostMapFile(file_, kPage, HostMapUse::kPath, &maps[kHostMapsHeld]),
            HOST_TOO_MANY_OPEN_FILES);
  EXPECT_EQ(maps[kHostMapsHeld].bytes, nullptr);
  // The loop also passes the refused entry, so unmapping has to accept a map whose bytes are null.
  for (HostFileMap& map : maps) HostUnmapFile(&map);
}

TEST_F(HostFileMapTest, IsCountedAndFaultedAsARead) {
  // Starts the count from zero, whatever SetUp's open added to it.
  HostFaultReset();
  HostFileMap map;
  ASSERT_EQ(HostMapFile(file_, kPage, HostMapUse::kPath, &map), HOST_OK);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kRead), 1u);
  HostUnmapFile(&map);
  // A mapping is had whole or not at all: the short and interrupted kinds, which a plain read
  // survives with fewer bytes or by trying again, make it fail here.
  for (const HostFaultKind kind :
       {HostFaultKind::kFail, HostFaultKind::kShort, HostFaultKind::kInterrupt}) {
    HostFaultArm(HostFaultOp::kRead, 1, kind);
    EXPECT_NE(HostMapFile(file_, kPage, HostMapUse::kPath, &map), HOST_OK);
    EXPECT_TRUE(HostFaultFired());
    EXPECT_EQ(map.bytes, nullptr);
  }
}

TEST_F(HostFileMapTest, NothingIsMappedForAClosedFileOrNoBytes) {
  HostFileMap map;
  EXPECT_EQ(HostMapFile(HOST_NO_FILE, kPage, HostMapUse::kPath, &map), HOST_INVALID_HANDLE);
  // A length of zero is an error of the caller, even with a valid handle; mmap itself accepts no
  // empty mapping.
  EXPECT_EQ(HostMapFile(file_, 0, HostMapUse::kPath, &map), HOST_INVALID_PARAMETER);
  EXPECT_EQ(map.bytes, nullptr);
}

}  // namespace

}  // namespace profkit
