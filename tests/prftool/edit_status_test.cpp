// The edit session's failures as Status: each kind a caller decides on, and the engine's code
// of the request that failed carried in the result.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "access/file_bytes.h"
#include "access/new_profile_write.h"
#include "access/profile_edit.h"
#include "access/profile_walk.h"
#include "host/host_fault.h"
#include "profile/service/profile_service.h"

namespace profkit {

namespace {

std::string TempDir() {
  char pattern[] = "/tmp/edit_status_XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir == nullptr ? std::string() : std::string(dir);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct OpenCase {
  const char* name;
  const char* bytes;  // the file's contents; nullptr: no file; "/": a directory
  size_t size;
  OpenMode mode;
  StatusKind kind;
};

class EditStatusOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(EditStatusOpen, AFailedOpenSaysItsKindAndFile) {
  const OpenCase& c = GetParam();
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/p.ini";
  if (c.bytes != nullptr && std::string(c.bytes) == "/") {
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  } else if (c.bytes != nullptr) {
    WriteFile(path, std::string(c.bytes, c.size));
  }
  EditSession session;
  const Status s = OpenEditSession(path, c.mode, &session);
  EXPECT_FALSE(s.ok()) << s.message;
  EXPECT_EQ(s.kind, c.kind) << s.message;
  EXPECT_EQ(s.file, path);
  EXPECT_FALSE(s.message.empty());
  EXPECT_EQ(session.handle, 0u);
  ::rmdir(path.c_str());
  ::unlink(path.c_str());
  ::rmdir(dir.c_str());
}

// A header whose fileEnd (40) is past the file's 20 bytes: the checker's problem.
const char kPastEnd[] =
    "\x00\x00\x00\x00\x00\x00\x00\x00\x28\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00";

INSTANTIATE_TEST_SUITE_P(
    Kinds, EditStatusOpen,
    ::testing::Values(
        OpenCase{"missing", nullptr, 0, OpenMode::kExistingOnly, StatusKind::kNotFound},
        OpenCase{"directory", "/", 0, OpenMode::kCreateMissing, StatusKind::kInvalidArgument},
        OpenCase{"empty", "", 0, OpenMode::kExistingOnly, StatusKind::kDamaged},
        OpenCase{"newer",
                 "\xDD\xCC\xBB\xAA\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                 "\x00\x00\x00\x00\x00\x00\x00\x00",
                 24, OpenMode::kExistingOnly, StatusKind::kNewerFormat},
        OpenCase{"damaged", kPastEnd, 20, OpenMode::kExistingOnly, StatusKind::kDamaged}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST(EditStatus, AMissingKeyIsNotFoundAndAnEngineRefusalCarriesItsCode) {
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/p.ini";
  EditSession session;
  ASSERT_TRUE(OpenEditSession(path, OpenMode::kCreateMissing, &session).ok());

  EditOp set;
  set.kind = EditKind::kSetText;
  set.app = "App";
  set.key = "Key";
  set.value = "v";
  ASSERT_TRUE(ApplyEdit(&session, set).ok());

  EditOp del;
  del.kind = EditKind::kDeleteKey;
  del.app = "App";
  del.key = "Other";
  const Status missing = ApplyEdit(&session, del);
  EXPECT_EQ(missing.kind, StatusKind::kNotFound) << missing.message;

  // No free space: the engine refuses the write before it is sent, and says why in its code.
  HostFaultReset();
  HostFaultSetFreeSpace(0);
  set.value = std::string(200, 'x');
  const Status full = ApplyEdit(&session, set);
  HostFaultRemove();
  EXPECT_EQ(full.kind, StatusKind::kEngine) << full.message;
  EXPECT_EQ(full.engineCode, PRF_NO_SPACE) << full.message;
  EXPECT_NE(full.message.find(std::to_string(PRF_NO_SPACE)), std::string::npos) << full.message;
  EXPECT_EQ(full.file, path);

  EXPECT_TRUE(CloseEditSession(&session).ok());
  ::unlink(path.c_str());
  ::rmdir(dir.c_str());
}

// A walk that cannot read the contents says so as damage at an offset.
TEST(EditStatus, AWalkThatFailsIsDamageAtAnOffset) {
  ProfileContents contents;
  const Status shortFile = ReadProfileContents(std::string(10, '\0'), &contents);
  EXPECT_EQ(shortFile.kind, StatusKind::kDamaged) << shortFile.message;
  EXPECT_TRUE(shortFile.hasOffset);
  EXPECT_EQ(shortFile.offset, 0u);
  EXPECT_FALSE(shortFile.message.empty());
  const ValueLookup lookup = LookUpValue(std::string(10, '\0'), "A", "k");
  EXPECT_EQ(lookup.path.kind, StatusKind::kDamaged);
  EXPECT_TRUE(lookup.passedOver.ok());
}

// A new profile written and read back holds the contents in their order; a write that cannot
// start says so in the write step, with no edit named.
TEST(EditStatus, WriteAndReadBackSaysWhichStepFailed) {
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  const ProfileContents contents = {{"B", {{"k2", std::string("two\0", 4)}, {"k1", "1"}}},
                                    {"A", {{"x", std::string("\x01\x02", 2)}}}};
  const std::string path = dir + "/new.ini";
  NewProfileWrite written;
  const Status ok =
      WriteAndReadBack(path, OpenMode::kCreateMissing, contents, ReadBack::kSameContents, &written);
  ASSERT_TRUE(ok.ok()) << ok.message;
  const FileBytes file = ReadFileBytes(path.c_str());
  ASSERT_EQ(file.error, HOST_OK);
  EXPECT_EQ(written.size, file.bytes.size());
  ProfileContents back;
  ASSERT_TRUE(ReadProfileContents(file.bytes, &back).ok());
  EXPECT_EQ(back, contents);

  const std::string nowhere = dir + "/no/such/dir/new.ini";
  const Status failed =
      WriteAndReadBack(nowhere, OpenMode::kCreateMissing, contents, ReadBack::kCheckOnly, &written);
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(written.failedIn, WriteStep::kWrite);
  EXPECT_FALSE(written.editFailed);
  EXPECT_EQ(failed.file, nowhere);
  EXPECT_FALSE(FileExists(nowhere.c_str()));

  ::unlink(path.c_str());
  ::rmdir(dir.c_str());
}

}  // namespace

}  // namespace profkit
