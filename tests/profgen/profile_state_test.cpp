// Classification of PROFGEN's profile into the states 1 to 5: the stamp values, and what
// opening or creating the file decides.
#include "profgen/profile_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "profgen/messages.h"
#include "profgen/profgen_driver.h"
#include "service/service_fixture.h"
#include "support/bytes.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

TEST(StateOfStampTest, StampValues) {
  struct {
    std::string value;  // the bytes returned
    uint16_t state;
  } cases[] = {
      {"", PROFILE_STATE_OLD_PROGRAM_LIST},  // no stamp (length 0)
      {std::string("1.1\0", 4), PROFILE_STATE_OLD_PROGRAM_LIST},
      {"1.1", PROFILE_STATE_OLD_PROGRAM_LIST},  // stored without its NUL
      {std::string("1.2\0", 4), PROFILE_STATE_INTERMEDIATE},
      {std::string("1.3\0", 4), PROFILE_STATE_INTERMEDIATE},
      {std::string("2.0\0", 4), PROFILE_STATE_CURRENT},
      {std::string("2.1\0", 4), PROFILE_STATE_CURRENT},
      {std::string("1.10\0", 5), PROFILE_STATE_CURRENT},
      {std::string("1.2 \0", 5), PROFILE_STATE_CURRENT},           // byte for byte: no trimming
      {std::string("1.1\0x", 5), PROFILE_STATE_OLD_PROGRAM_LIST},  // the text ends at its NUL
      {std::string("\0", 1), PROFILE_STATE_CURRENT},               // an empty text is a stamp
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToHex(Bytes(c.value.begin(), c.value.end())));
    EXPECT_EQ(StateOfStamp(c.value.data(), static_cast<uint32_t>(c.value.size())), c.state);
  }
}

class ClassifyProfileTest : public ServiceTest {
 protected:
  TempDir dir;
  void TearDown() override {
    for (OpenProfileEntry& e : Service().profiles.entries) {
      if (e.refCount != 0) HostClose(e.fileHandle);
    }
    ServiceTest::TearDown();
  }
};

TEST_F(ClassifyProfileTest, MissingFileIsCreatedAndRunsWithWriteThroughOff) {
  const std::string path = dir.File("new.ini");
  uint32_t h = 0;
  EXPECT_EQ(ClassifyProfile(path.c_str(), &h), PROFILE_STATE_NEW_FILE);
  EXPECT_NE(h, 0u);
  EXPECT_EQ(Store().optionWord & SERVICE_OPTION_WRITE_THROUGH, 0u);
  EXPECT_EQ(ReadFileBytes(path), HexBytes("ffffffff 00000000 14000000 00000000 00000000"));
}

TEST_F(ClassifyProfileTest, ExistingFileKeepsWriteThroughOn) {
  const std::string path = dir.File("x.ini");
  ASSERT_TRUE(WriteFileBytes(path, HexBytes("ffffffff 00000000 14000000 00000000 00000000")));
  uint32_t h = 0;
  EXPECT_EQ(ClassifyProfile(path.c_str(), &h), PROFILE_STATE_OLD_PROGRAM_LIST);
  EXPECT_NE(h, 0u);
  EXPECT_EQ(Store().optionWord, SERVICE_OPTION_WRITE_THROUGH);
  ASSERT_EQ(WriteProfileString(h, "VX_INFO", "Version", "1.3"), 1u);
  ASSERT_EQ(CloseProfile(h), 1u);
  EXPECT_EQ(ClassifyProfile(path.c_str(), &h), PROFILE_STATE_INTERMEDIATE);
}

TEST_F(ClassifyProfileTest, UnusableFiles) {
  const std::string plain = dir.File("plain");
  ASSERT_TRUE(WriteFileBytes(plain, HexBytes("41")));  // also too short to be a profile
  const std::string cases[] = {
      plain + "/x.ini",         // attributes fail with "path not found"
      dir.File("nodir/x.ini"),  // "file not found", then the create fails
      dir.path.string(),        // a directory
      plain,                    // shorter than the header
  };
  for (const auto& path : cases) {
    SCOPED_TRACE(path);
    uint32_t h = 7;
    EXPECT_EQ(ClassifyProfile(path.c_str(), &h), PROFILE_STATE_UNUSABLE);
    EXPECT_EQ(h, 0u);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("nodir")));
  EXPECT_EQ(ReadFileBytes(plain), HexBytes("41"));
}

TEST_F(ClassifyProfileTest, DriverStampsANewProfileAndClosesItWithWriteThroughOn) {
  EnvGuard version("ZEL_VERSION", "20.10");
  std::string path = dir.File("new.ini");
  std::string rc = dir.File("empty.rc");
  ASSERT_TRUE(WriteFileBytes(rc, {}));
  std::string program = "profgen";
  char* argv[] = {program.data(), path.data(), rc.data()};
  testing::internal::CaptureStdout();
  const int status = PrintRun(RunProfgen(3, argv));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "PROFGEN.EXE - Successful completion \n");
  EXPECT_EQ(status, 0);
  // Off while the new file was built, on again for the close.
  EXPECT_EQ(Store().optionWord, SERVICE_OPTION_WRITE_THROUGH);
  for (const OpenProfileEntry& e : Service().profiles.entries) EXPECT_EQ(e.refCount, 0u);
  uint32_t size = 0;
  EXPECT_EQ(QueryProfileSize(1, nullptr, nullptr, &size), 0u);  // the handle is closed
  const Bytes bytes = ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), 84u);
  EXPECT_EQ(std::string(bytes.begin() + 80, bytes.end()), std::string("2.1", 4));
}

}  // namespace

}  // namespace profkit
