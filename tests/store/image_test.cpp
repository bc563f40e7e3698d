// The file image: the whole file in memory, reads that never reach the host, the length
// rules of writes (set size at the known length, zero-filled gaps, shortening), and what a
// write that cannot be had reports. Host calls are counted through the fault seam.
#include "host/host_fault.h"
#include "tests/store/store_fixture.h"

namespace profkit {

namespace {

// A file of `length` bytes whose header says fileEnd = headerEnd; every other byte is a
// pattern of its offset.
Bytes PatternFile(uint32_t length, uint32_t headerEnd) {
  Bytes b(std::max<uint32_t>(length, PROFILE_HEADER_SIZE));
  for (uint32_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  ProfileHeader h;
  h.fileEnd = headerEnd;
  EncodeProfileHeader(h, b.data());
  b.resize(length);
  return b;
}

uint32_t HostCalls() {
  uint32_t n = 0;
  for (HostFaultOp op : {HostFaultOp::kSeek, HostFaultOp::kRead, HostFaultOp::kWrite,
                         HostFaultOp::kFlush, HostFaultOp::kSetSize}) {
    n += HostFaultCount(op);
  }
  return n;
}

class ImageTest : public StoreTest {
 protected:
  void Load(uint32_t length, uint32_t headerEnd) {
    file = PatternFile(length, headerEnd);
    ASSERT_TRUE(s.OpenWith(Path("image"), file));
    HostFaultReset();
  }
  OpenStore s;
  Bytes file;
};

TEST_F(ImageTest, OpeningLoadsTheWholeFileAndReadsNeverReachTheHost) {
  Load(300000, 300000);
  EXPECT_EQ(s.image.imageLength, 300000u);
  EXPECT_EQ(s.image.knownFileLength, 300000u);
  EXPECT_TRUE(s.ImageMatchesFile());
  uint8_t buf[20];
  for (uint32_t at : {0u, 65530u, 70000u, 299980u}) {
    ASSERT_TRUE(StoreRead(s.handle, at, buf, 20)) << at;
    EXPECT_EQ(Bytes(buf, buf + 20), Bytes(file.begin() + at, file.begin() + at + 20)) << at;
  }
  EXPECT_EQ(HostCalls(), 0u);
  // Past the end of the file: the read fails as a failed file read did.
  EXPECT_FALSE(StoreRead(s.handle, 299990, buf, 20));
  EXPECT_EQ(Store().statusWord, PRF_FILE_IO_FAILED);
  // 0xFFFFFFF0 + 32 wraps to 16 in 32 bits, which is inside the image; it must not count.
  uint8_t big[32];
  EXPECT_FALSE(StoreRead(s.handle, 0xFFFFFFF0u, big, 32));
  EXPECT_EQ(HostCalls(), 0u);
}

TEST_F(ImageTest, OtherHandleThanCurrentWorksOnTheFileAlone) {
  Load(300, 300);
  HostOpenResult other = HostOpenToRead(s.path.c_str());
  ASSERT_EQ(other.error, HOST_OK);
  uint8_t buf[10];
  ASSERT_TRUE(StoreRead(other.handle, 100, buf, 10));
  EXPECT_EQ(HostFaultCount(HostFaultOp::kRead), 1u);
  EXPECT_EQ(Bytes(buf, buf + 10), Bytes(file.begin() + 100, file.begin() + 110));
  HostClose(other.handle);
}

// One write outside any unit is a unit of its own: in the file when the call returns, with
// one positioned write, the size set only when it changed, and one sync (write-through).
TEST_F(ImageTest, AWriteOfItsOwnReachesTheFileInFewCalls) {
  Load(300, 300);
  const Bytes record(24, 0xAB);
  ASSERT_TRUE(StoreWrite(s.handle, 300, record.data(), 24));  // an append
  EXPECT_EQ(HostFaultCount(HostFaultOp::kSeek), 0u);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kRead), 0u);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kSetSize), 0u);  // the write itself lengthened it
  EXPECT_EQ(s.image.imageLength, 324u);
  EXPECT_EQ(s.image.knownFileLength, 324u);
  EXPECT_TRUE(s.ImageMatchesFile());
  // Journal write, file write, invalidation; journal sync, directory sync, file sync.
  EXPECT_EQ(HostFaultCount(HostFaultOp::kWrite), 3u);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kFlush), 3u);
  HostFaultReset();
  ASSERT_TRUE(StoreWrite(s.handle, 100, record.data(), 24));  // inside: the journal is open
  EXPECT_EQ(HostFaultCount(HostFaultOp::kFlush), 2u);
  EXPECT_TRUE(s.ImageMatchesFile());
  // Without write-through: no journal on disk, no sync, one write.
  Store().optionWord = 0;
  HostFaultReset();
  ASSERT_TRUE(StoreWrite(s.handle, 200, record.data(), 24));
  EXPECT_EQ(HostFaultCount(HostFaultOp::kWrite), 1u);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kFlush), 1u);  // the invalidation made durable once
  HostFaultReset();
  ASSERT_TRUE(StoreWrite(s.handle, 210, record.data(), 24));
  EXPECT_EQ(HostFaultCount(HostFaultOp::kWrite), 1u);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kFlush), 0u);
  EXPECT_TRUE(s.ImageMatchesFile());
}

// The length rules: a write that passes the known length sets the size to its end (cutting
// what the file held beyond fileEnd), a write past the end of the file leaves zeros.
TEST_F(ImageTest, WritesKeepTheLengthRulesOfTheFormat) {
  Load(400, 300);  // 100 bytes beyond fileEnd
  const Bytes name = {'a', 'b', 0};
  ASSERT_TRUE(StoreWrite(s.handle, 300, name.data(), 3));
  Bytes expected(file.begin(), file.begin() + 303);
  expected[300] = 'a';
  expected[301] = 'b';
  expected[302] = 0;
  EXPECT_EQ(s.FileBytes(), expected);
  EXPECT_TRUE(s.ImageMatchesFile());
  // Shorten, then write below the known length but past the end: the gap reads as zeros.
  StoreShorten(s.handle, 250);
  EXPECT_EQ(s.FileBytes().size(), 250u);
  ASSERT_TRUE(StoreWrite(s.handle, 260, name.data(), 3));
  Bytes after = s.FileBytes();
  ASSERT_EQ(after.size(), 263u);
  EXPECT_EQ(Bytes(after.begin() + 250, after.begin() + 260), Bytes(10, 0));
  EXPECT_TRUE(s.ImageMatchesFile());
  // A shorten to a size past the end (a damaged fileEnd asks for one) never stretches it.
  HostFaultReset();
  StoreShorten(s.handle, 1u << 30);
  EXPECT_EQ(s.FileBytes(), after);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kSetSize), 0u);
  EXPECT_TRUE(s.ImageMatchesFile());
}

TEST_F(ImageTest, ZeroLengthWriteChangesNothing) {
  Load(300, 300);
  ASSERT_TRUE(StoreWrite(s.handle, 100, "", 0));
  ASSERT_TRUE(StoreWrite(s.handle, 100000, "", 0));  // past the known length too
  EXPECT_EQ(HostCalls(), 0u);
  EXPECT_EQ(s.FileBytes(), file);
}

TEST_F(ImageTest, NoMemoryToGrowFailsTheWriteAndChangesNothing) {
  Load(300, 300);
  HostFaultArm(HostFaultOp::kAllocate, 1, HostFaultKind::kFail, /*persistent=*/true);
  const Bytes value(5000, 'v');
  EXPECT_FALSE(StoreWrite(s.handle, 300, value.data(), 5000));
  EXPECT_EQ(Store().statusWord, PRF_WRITE_FAILED);
  HostFaultReset();
  EXPECT_EQ(s.image.imageLength, 300u);
  EXPECT_EQ(s.FileBytes(), file);
  // The next call starts with a clear status word.
  uint8_t b[4];
  EXPECT_TRUE(StoreRead(s.handle, 0, b, 4));
  EXPECT_EQ(Store().statusWord, PRF_OK);
}

TEST_F(ImageTest, NoMemoryForImageFailsTheOpenSteps) {
  const std::string path = Path("image");
  WriteFileBytes(path, PatternFile(300, 300));
  HostOpenResult r = HostOpen(path.c_str(), HostOpenOptions{});
  ASSERT_EQ(r.error, HOST_OK);
  FileImage image;
  Store().current = &image;
  HostFaultArm(HostFaultOp::kAllocate, 1, HostFaultKind::kFail);
  EXPECT_EQ(LoadFileImage(r.handle, image), PRF_NO_MEMORY);
  EXPECT_EQ(image.imageHandle, HOST_NO_FILE);
  HostClose(r.handle);
  std::remove(path.c_str());
}

TEST_F(ImageTest, ShortFilesKeepOnlyTheBytesTheyHave) {
  Load(200, 300);  // the header claims more than the file holds
  EXPECT_EQ(s.image.imageLength, 200u);
  EXPECT_EQ(s.image.knownFileLength, 300u);
  uint8_t b[20];
  EXPECT_FALSE(StoreRead(s.handle, 190, b, 20));
  OpenStore tiny;
  ASSERT_TRUE(tiny.OpenWith(Path("image"), Bytes(10, 0xFF)));
  EXPECT_EQ(tiny.image.imageLength, 10u);
  EXPECT_EQ(tiny.image.knownFileLength, 0u);  // no header, no fileEnd
}

TEST_F(ImageTest, NewFileHeaderGoesToTheFile) {
  OpenStore p;
  ASSERT_TRUE(p.Open(Path("image")));
  EXPECT_EQ(p.FileBytes(),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(p.image.imageLength, 20u);
  EXPECT_EQ(p.image.knownFileLength, 20u);
}

// Releasing the block that ends the file shortens the file and cuts the image with it: a
// record later allocated there reads as the zeros the file holds, not as the old bytes.
TEST_F(ImageTest, ShorteningCutsTheImage) {
  OpenStore p;
  ASSERT_TRUE(p.Open(Path("image")));
  const uint32_t block = AllocAndWrite(p.handle, std::string(100, 'o').data(), 100);
  ASSERT_EQ(block, 20u);
  ASSERT_TRUE(FreeSpace(p.handle, block, 100));
  EXPECT_EQ(p.FileBytes().size(), 20u);
  EXPECT_EQ(p.image.imageLength, 20u);
  // A record allocated at 20 but never written, then a name behind it.
  ASSERT_EQ(AllocSpace(p.handle, 24), 20u);
  ASSERT_NE(AllocAndWrite(p.handle, "name", 5), 0u);
  EXPECT_TRUE(p.ImageMatchesFile());
  uint8_t record[24];
  ASSERT_TRUE(StoreRead(p.handle, 20, record, 24));
  EXPECT_EQ(Bytes(record, record + 24), Bytes(24, 0));
}

}  // namespace

}  // namespace profkit
