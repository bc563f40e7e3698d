// The file image: which reads come from memory and which from the file, how writes bring
// the image up to date in each of its cases, when the file is set to size and flushed, and
// what failures report. Host calls are counted through the fault seam, since in most cases
// the only difference is where the bytes come from.
#include "tests/store/store_fixture.h"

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

uint32_t Reads() {
  return HostFaultCount(HostFaultOp::kRead);
}
uint32_t Seeks() {
  return HostFaultCount(HostFaultOp::kSeek);
}
uint32_t Flushes() {
  return HostFaultCount(HostFaultOp::kFlush);
}
uint32_t SetSizes() {
  return HostFaultCount(HostFaultOp::kSetSize);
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

TEST_F(ImageTest, OpeningLoadsMinOfFileEndAndCap) {
  Load(70000, 70000);
  EXPECT_EQ(s.image.imageLength, 65535u);
  EXPECT_EQ(s.image.knownFileLength, 70000u);
  EXPECT_EQ(s.image.flushedOnce, 0u);
  EXPECT_TRUE(s.ImageMatchesFile());
  OpenStore small;
  ASSERT_TRUE(small.OpenWith(Path("image"), PatternFile(300, 300)));
  EXPECT_EQ(small.image.imageLength, 300u);
}

TEST_F(ImageTest, ReadsInsideImageAreMemoryCopiesOthersGoToFile) {
  Load(70000, 70000);
  uint8_t buf[20];
  ASSERT_TRUE(StoreRead(s.handle, 65515, buf, 20));  // ends exactly at the cap
  EXPECT_EQ(Reads(), 0u);
  EXPECT_TRUE(std::equal(buf, buf + 20, file.begin() + 65515));
  ASSERT_TRUE(StoreRead(s.handle, 65530, buf, 20));  // crosses the cap: from the file
  EXPECT_EQ(Reads(), 1u);
  EXPECT_EQ(Seeks(), 1u);
  EXPECT_TRUE(std::equal(buf, buf + 20, file.begin() + 65530));
}

TEST_F(ImageTest, OtherHandleThanCurrentReadsTheFile) {
  Load(300, 300);
  FileImage other;
  Store().current = &other;
  uint8_t buf[8];
  ASSERT_TRUE(StoreRead(s.handle, 100, buf, 8));
  EXPECT_EQ(Reads(), 1u);
  Store().current = &s.image;
}

TEST_F(ImageTest, OffsetNearFourGigabytesDoesNotWrapIntoImage) {
  Load(300, 300);
  uint8_t buf[32];
  // 0xFFFFFFF0 + 32 wraps to 16 in 32 bits, which is inside the image; it must not count.
  EXPECT_FALSE(StoreRead(s.handle, 0xFFFFFFF0u, buf, 32));
  EXPECT_EQ(Store().statusWord, PRF_FILE_IO_FAILED);
}

TEST_F(ImageTest, AppendAtImageEndGrowsImageWithoutFileRead) {
  Load(300, 300);
  Bytes rec(20, 0xAB);
  ASSERT_TRUE(StoreWrite(s.handle, 300, rec.data(), 20));
  EXPECT_EQ(s.image.imageLength, 320u);
  EXPECT_EQ(Reads(), 0u);
  EXPECT_EQ(SetSizes(), 1u);  // lengthened the file
  EXPECT_EQ(Flushes(), 2u);   // after set size, and once after the first write
  EXPECT_EQ(s.image.knownFileLength, 320u);
  EXPECT_TRUE(s.ImageMatchesFile());
  // A second write inside the file: no set size, no flush.
  ASSERT_TRUE(StoreWrite(s.handle, 40, rec.data(), 20));
  EXPECT_EQ(SetSizes(), 1u);
  EXPECT_EQ(Flushes(), 2u);
}

TEST_F(ImageTest, WriteBeyondImageEndFillsTheGapFromTheFile) {
  Load(400, 200);  // image holds 200 of 400 bytes
  ASSERT_EQ(s.image.imageLength, 200u);
  Bytes rec(10, 0x5A);
  ASSERT_TRUE(StoreWrite(s.handle, 250, rec.data(), 10));
  EXPECT_EQ(Reads(), 1u);  // the gap 200..249
  EXPECT_EQ(s.image.imageLength, 260u);
  EXPECT_TRUE(s.ImageMatchesFile());
}

TEST_F(ImageTest, WriteRunningPastTheCapStopsImageAtCap) {
  Load(65000, 65000);
  Bytes big(1000, 0x11);
  ASSERT_TRUE(StoreWrite(s.handle, 64990, big.data(), 1000));
  EXPECT_EQ(s.image.imageLength, 65535u);
  EXPECT_EQ(s.image.data[65534], 0x11);
  EXPECT_TRUE(s.ImageMatchesFile());
  // Starting beyond the image, below the cap, and running past it: also stops at the cap.
  Load(65000, 65000);
  ASSERT_TRUE(StoreWrite(s.handle, 65100, big.data(), 1000));
  EXPECT_EQ(s.image.imageLength, 65535u);
  EXPECT_EQ(Reads(), 1u);  // gap 65000..65099
  EXPECT_TRUE(s.ImageMatchesFile());
  // At or beyond the cap nothing changes in the image.
  ASSERT_TRUE(StoreWrite(s.handle, 65535, big.data(), 10));
  EXPECT_EQ(s.image.imageLength, 65535u);
}

TEST_F(ImageTest, ZeroLengthWriteChangesNothing) {
  Load(300, 300);
  ASSERT_TRUE(StoreWrite(s.handle, 100, nullptr, 0));
  EXPECT_EQ(s.image.imageLength, 300u);
  EXPECT_EQ(s.FileBytes(), file);
  EXPECT_EQ(SetSizes(), 0u);
  // Also past the known file length: the file is not set to a new size.
  ASSERT_TRUE(StoreWrite(s.handle, 5000, nullptr, 0));
  EXPECT_EQ(s.FileBytes(), file);
  EXPECT_EQ(SetSizes(), 0u);
  EXPECT_EQ(s.image.knownFileLength, 300u);
}

TEST_F(ImageTest, FailedResizeLeavesImageAndLaterReadsComeFromFile) {
  Load(300, 300);
  HostMemoryFaultArm(1);
  Bytes rec(20, 0xCD);
  ASSERT_TRUE(StoreWrite(s.handle, 300, rec.data(), 20));
  EXPECT_EQ(s.image.imageLength, 300u);
  uint8_t buf[20];
  ASSERT_TRUE(StoreRead(s.handle, 300, buf, 20));
  EXPECT_EQ(Reads(), 1u);
  EXPECT_TRUE(std::equal(buf, buf + 20, rec.begin()));
}

TEST_F(ImageTest, FailedResizeAcrossImageEndCopiesOnlyBytesBelowIt) {
  Load(300, 300);
  HostMemoryFaultArm(1);
  Bytes rec(20, 0xEE);
  ASSERT_TRUE(StoreWrite(s.handle, 290, rec.data(), 20));
  EXPECT_EQ(s.image.imageLength, 300u);
  EXPECT_EQ(s.image.data[299], 0xEE);
  EXPECT_TRUE(s.ImageMatchesFile());
}

TEST_F(ImageTest, FailedSeekOrShortIoReportsItsCode) {
  Load(300, 300);
  Bytes rec(20, 0x77);
  HostFaultArm(HostFaultOp::kSeek, 1, HostFaultKind::kShort);
  EXPECT_FALSE(StoreWrite(s.handle, 100, rec.data(), 20));
  EXPECT_EQ(Store().statusWord, PRF_FILE_IO_FAILED);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kWrite), 0u);  // nothing written
  HostFaultReset();
  HostFaultArm(HostFaultOp::kWrite, 1, HostFaultKind::kShort);
  EXPECT_FALSE(StoreWrite(s.handle, 100, rec.data(), 20));
  EXPECT_EQ(Store().statusWord, PRF_WRITE_FAILED);
  EXPECT_EQ(Flushes(), 1u);  // the first write since open is flushed even when short
  // The 10 bytes that went out are in the image as in the file, the other 10 are not: a
  // read of the record returns what the file holds.
  EXPECT_TRUE(s.ImageMatchesFile());
  HostFaultReset();
  uint8_t back[20];
  ASSERT_TRUE(StoreRead(s.handle, 100, back, 20));
  EXPECT_EQ(Reads(), 0u);  // still from the image
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(back[i], i < 10 ? 0x77 : file[100 + i]) << i;
  }
  HostFaultReset();
  uint8_t buf[20];
  HostFaultArm(HostFaultOp::kRead, 1, HostFaultKind::kShort);
  EXPECT_FALSE(StoreRead(s.handle, 65000, buf, 20));
  EXPECT_EQ(Store().statusWord, PRF_FILE_IO_FAILED);
  // The next call starts with a clear status word.
  EXPECT_TRUE(StoreRead(s.handle, 0, buf, 20));
  EXPECT_EQ(Store().statusWord, PRF_OK);
}

TEST_F(ImageTest, NoMemoryForImageFailsTheOpenSteps) {
  WriteFileBytes(s.path = Path("image"), PatternFile(300, 300));
  HostOpenOptions o;
  HostOpenResult r = HostOpen(s.path.c_str(), o);
  ASSERT_EQ(r.error, HOST_OK);
  s.handle = r.handle;
  Store().current = &s.image;
  HostMemoryFaultArm(1);
  EXPECT_EQ(LoadFileImage(s.handle, s.image), PRF_NO_MEMORY);
  EXPECT_EQ(s.image.imageHandle, HOST_NO_FILE);
}

TEST_F(ImageTest, TruncatedFileKeepsOnlyTheBytesItHas) {
  Load(100, 5000);  // header claims 5000 bytes, the file holds 100
  EXPECT_EQ(s.image.imageLength, 100u);
  EXPECT_EQ(s.image.knownFileLength, 5000u);
  EXPECT_TRUE(s.ImageMatchesFile());
  uint8_t buf[20];
  EXPECT_FALSE(StoreRead(s.handle, 200, buf, 20));  // not zeros from the image: a failed read
  EXPECT_EQ(Store().statusWord, PRF_FILE_IO_FAILED);
}

TEST_F(ImageTest, FileShorterThanHeaderLoadsEmptyImage) {
  Load(10, 0);
  EXPECT_EQ(s.image.imageLength, 0u);
  AppRecord app;
  uint32_t at = 0;
  EXPECT_FALSE(FindApp(s.handle, "A", &app, &at));
  EXPECT_EQ(Store().statusWord, PRF_FILE_IO_FAILED);
}

TEST_F(ImageTest, NewFileHeaderGoesToFileBeforeTheImageExists) {
  s.path = Path("image");
  HostOpenOptions o;
  o.action = HostOpenAction::kOpenOrCreate;
  HostOpenResult r = HostOpen(s.path.c_str(), o);
  ASSERT_TRUE(r.created);
  s.handle = r.handle;
  Store().current = &s.image;
  ASSERT_TRUE(InitProfileFile(s.handle));
  EXPECT_EQ(s.image.knownFileLength, 20u);
  EXPECT_EQ(s.image.imageLength, 0u);
  EXPECT_EQ(s.FileBytes(), HexBytes("FFFFFFFF 00000000 14000000 00000000 00000000"));
  ASSERT_EQ(LoadFileImage(s.handle, s.image), PRF_OK);
  EXPECT_EQ(s.image.imageLength, 20u);
  EXPECT_EQ(s.image.flushedOnce, 0u);
}

TEST_F(ImageTest, InitProfileFileWithoutWorkBlockFails) {
  Load(0, 0);
  HostMemoryFaultArm(1);
  EXPECT_FALSE(InitProfileFile(s.handle));
  EXPECT_EQ(Store().statusWord, PRF_PL_NO_MEMORY);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kWrite), 0u);
}

// Releasing the block that ends the file shortens the file and cuts the image with it. A
// later write beyond the new end that fails before the space in between is written must not
// leave the old bytes readable from the image: the file holds zeros there now.
TEST_F(ImageTest, ShorteningCutsTheImage) {
  OpenStore p;
  ASSERT_TRUE(p.Open(Path("image")));
  const uint32_t block = AllocAndWrite(p.handle, std::string(100, 'o').data(), 100);
  ASSERT_EQ(block, 20u);
  ASSERT_TRUE(FreeSpace(p.handle, block, 100));
  EXPECT_EQ(p.FileBytes().size(), 20u);
  EXPECT_EQ(p.image.imageLength, 20u);
  // A record allocated at 20 but never written (its write failed), then a name behind it.
  ASSERT_EQ(AllocSpace(p.handle, 24), 20u);
  ASSERT_NE(AllocAndWrite(p.handle, "name", 5), 0u);
  EXPECT_TRUE(p.ImageMatchesFile());
  uint8_t record[24];
  ASSERT_TRUE(StoreRead(p.handle, 20, record, 24));
  EXPECT_EQ(Bytes(record, record + 24), Bytes(24, 0));
}

}  // namespace
