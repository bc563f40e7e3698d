// Profile writes: the table of effects (value, key delete, application delete, nothing),
// the free-space check at its edge, handles that name no profile, and values too long for
// a 16-bit stored length.
#include "profile/service/profile_write.h"

#include <cstring>
#include <string>

#include "profile/service/disk_space.h"
#include "profile/service/profile_open.h"
#include "profile/service/profile_query.h"
#include "profile/service/service_lock.h"
#include "profile_file_fixture.h"

namespace profkit {

namespace {

// The application list of the profile, as "name,name," (empty when there is none).
std::string AppList(uint32_t h) {
  // The buffer size goes in through length and the size of the list comes back through it. 4096
  // bytes leave ample room for the one-letter names used here.
  std::string buffer(4096, '\0');
  uint32_t length = static_cast<uint32_t>(buffer.size());
  // No expected list reads "<failed>", so a query that fails cannot pass for a profile without
  // applications.
  if (QueryProfileData(h, nullptr, nullptr, buffer.data(), &length) == 0) return "<failed>";
  std::string out;
  // An empty list is two NULs with length 1.
  for (size_t at = 0; at < length && buffer[at] != 0; at += std::strlen(buffer.c_str() + at) + 1) {
    // c_str() + at stops at the NUL of one name. With A and B stored, at goes 0, 2, 4 and the walk
    // ends there, giving "A,B,".
    out += buffer.c_str() + at;
    out += ",";
  }
  return out;
}

// Each test gets a fresh fixture object, with w.ini opened before the body runs. The tests write
// through h and read the file's bytes back by name.
class ProfileWriteTest : public ProfileFileTest {
 protected:
  uint32_t h = 0;

  void SetUp() override {
    ProfileFileTest::SetUp();
    h = Open("w.ini");
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with handle 0.
    ASSERT_NE(h, 0u);
  }

  // A failed query gives 0xFFFFFFFF and not 0, because 0 is the true size of an empty value.
  uint32_t SizeOf(const char* app, const char* key) {
    uint32_t size = 0;
    return QueryProfileSize(h, app, key, &size) != 0 ? size : 0xFFFFFFFFu;
  }
};

TEST_F(ProfileWriteTest, NewProfileWithOneStringHasTheseBytes) {
  ASSERT_EQ(WriteProfileString(h, "VX_INFO", "Version", "2.1"), 1u);
  EXPECT_EQ(SizeOf("VX_INFO", "Version"), 4u);  // three characters and the NUL
  // The parts add up to the fileEnd of 84: header 20, application 20 and its name 8, key 24 and
  // its name 8, value 4. The numbers are little-endian, and the offsets count from the start of
  // the file.
  const Bytes expected = HexBytes(
      "ffffffff 14000000 54000000 00000000 00000000"   // header: firstApp 20, fileEnd 84
      "00000000 30000000 00000000 0800 0800 28000000"  // 20 app: first key 48, name at 40
      "56585f494e464f00"                               // 40 "VX_INFO"
      "00000000 00000000 0800 0800 48000000"           // 48 key: name at 72
      "0400 0400 50000000"                             //    value 4 bytes at 80
      "56657273696f6e00"                               // 72 "Version"
      "322e3100");                                     // 80 "2.1"
  EXPECT_EQ(ToHex(FileBytes("w.ini")), ToHex(expected));
}

// A row names one write made on a profile that holds A with K1 and B with K1 and K2. The list
// alone shows whether an application came or went.
struct EffectCase {
  const char* name;
  const char* app;
  const char* key;
  const char* value;  // written as a string; nullptr: null value
  uint16_t result;
  const char* apps;  // application list afterwards
};

TEST_F(ProfileWriteTest, WhatIsGivenDecidesTheEffect) {
  const EffectCase cases[] = {
      {"no application: nothing, success", nullptr, "K1", "v", 1, "A,B,"},
      {"no key: the application goes, value or not", "A", nullptr, "v", 1, "B,"},
      {"null value: the key goes", "B", "K1", nullptr, 1, "A,B,"},
      {"last key: the application goes with it", "A", "K1", nullptr, 1, "B,"},
      {"missing application: delete succeeds", "Nope", nullptr, nullptr, 1, "A,B,"},
      {"key of a missing application: succeeds", "Nope", "K1", nullptr, 1, "A,B,"},
      {"missing key of an application with keys: fails", "B", "Nope", nullptr, 0, "A,B,"},
      {"value: created", "C", "K", "new", 1, "A,B,C,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(WriteProfileData(h, nullptr, nullptr, nullptr, 0), 1u);
    // Deleting a missing application succeeds, so this clears whatever the row before left, and
    // the results need no look.
    for (const char* app : {"A", "B", "C"}) WriteProfileData(h, app, nullptr, nullptr, 0);
    ASSERT_EQ(WriteProfileString(h, "A", "K1", "a1"), 1u);
    ASSERT_EQ(WriteProfileString(h, "B", "K1", "b1"), 1u);
    // The second key is what keeps B in the list when K1 is deleted. A has K1 alone and goes with
    // it.
    ASSERT_EQ(WriteProfileString(h, "B", "K2", "b2"), 1u);
    ASSERT_EQ(AppList(h), "A,B,");
    // Taken after the set-up writes, so that a refused write can be held against the exact bytes
    // it found.
    const Bytes before = FileBytes("w.ini");
    EXPECT_EQ(WriteProfileString(h, c.app, c.key, c.value), c.result);
    EXPECT_EQ(AppList(h), c.apps);
    if (c.result == 0) {
      EXPECT_EQ(FileBytes("w.ini"), before);
    }
  }
}

TEST_F(ProfileWriteTest, DeletingAnApplicationMakesNoFreeSpaceCheck) {
  ASSERT_EQ(WriteProfileString(h, "A", "K", "v"), 1u);
  HostFaultSetFreeSpace(0);
  // A value and its 6 bytes are passed along, yet without a key name this is a delete. It succeeds
  // with nothing free, where a value write would be refused.
  EXPECT_EQ(WriteProfileData(h, "A", nullptr, "value", 6), 1u);
  EXPECT_EQ(AppList(h), "");
}

struct SpaceCase {
  const char* name;
  uint32_t free;
  uint32_t length;
  uint16_t result;
};

// The comparison is strict: 10 free bytes refuse a 10-byte value and 11 accept it. Hence even an
// empty value needs 1 byte free.
TEST_F(ProfileWriteTest, FreeSpaceMustExceedTheValue) {
  const SpaceCase cases[] = {
      {"10 bytes, 10 free", 10, 10, 0},
      {"10 bytes, 11 free", 11, 10, 1},
      {"empty value, nothing free", 0, 0, 0},
      {"empty value, 1 free", 1, 0, 1},
  };
  const std::string value(10, 'x');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The application is removed while the free space is not yet limited, so each row creates its
    // key anew.
    WriteProfileData(h, "App", nullptr, nullptr, 0);
    const Bytes before = FileBytes("w.ini");
    HostFaultSetFreeSpace(c.free);
    ClearErrorHookRecord();
    EXPECT_EQ(WriteProfileData(h, "App", "Key", value.data(), c.length), c.result);
    // The limit is lifted before anything else is read or written, so it touches this one write
    // only.
    HostFaultSetFreeSpace(std::nullopt);
    if (c.result == 0) {
      EXPECT_EQ(FileBytes("w.ini"), before);
      // Two codes arrive in this order: the cause from the space check, then the failure of the
      // write as a whole.
      EXPECT_EQ(HookedCodes(), (std::vector<uint16_t>{PRF_NO_SPACE, PRF_WRITE_FAILED}));
    } else {
      EXPECT_EQ(SizeOf("App", "Key"), c.length);
    }
  }
}

TEST_F(ProfileWriteTest, CheckDiskSpaceAtTheTopOfTheRange) {
  uint32_t lock = 0;
  // CheckDiskSpace is called here directly and not through a request, so the test takes the
  // service lock itself.
  EnterProfileService(&lock);
  HostFaultSetFreeSpace(0xFFFFFFFFu);  // what a drive with more than 2^32 - 1 free reports
  EXPECT_TRUE(CheckDiskSpace(h, 0xFFFFFFFEu));
  EXPECT_FALSE(CheckDiskSpace(h, 0xFFFFFFFFu));
  HostFaultSetFreeSpace(std::nullopt);
  // PROFILE_USER names no open profile, so the check fails even for 0 bytes and with the free
  // space no longer set.
  EXPECT_FALSE(CheckDiskSpace(PROFILE_USER, 0));
  LeaveProfileService(&lock);
}

TEST_F(ProfileWriteTest, HandlesNamingNoProfileAreRefused) {
  ASSERT_EQ(WriteProfileString(h, "App", "Key", "v"), 1u);
  const Bytes before = FileBytes("w.ini");
  for (uint32_t handle : {PROFILE_ANY, PROFILE_USER, PROFILE_SYSTEM, h + 1}) {
    SCOPED_TRACE(handle);
    ClearErrorHookRecord();
    EXPECT_EQ(WriteProfileString(handle, "App", "Key", "new"), 0u);  // refused by the check
    EXPECT_EQ(HookedCodes(), (std::vector<uint16_t>{PRF_INVALID_HANDLE, PRF_WRITE_FAILED}));
    // A null value is a delete. The test looks for its code in the status word, not in the hook's
    // record.
    EXPECT_EQ(WriteProfileString(handle, "App", "Key", nullptr), 0u);  // by the handler
    EXPECT_EQ(Store().statusWord, PRF_INVALID_HANDLE);
    EXPECT_EQ(WriteProfileData(handle, "App", nullptr, nullptr, 0), 0u);
  }
  EXPECT_EQ(FileBytes("w.ini"), before);
}

TEST_F(ProfileWriteTest, ValuesLongerThan65535BytesAreRefused) {
  const std::string big(70000, 'v');
  ASSERT_EQ(WriteProfileData(h, "App", "Key", "old", 3), 1u);
  const Bytes before = FileBytes("w.ini");
  // The low 16 bits of these lengths are 0, 3 and 4464. The 3 equals the length of the stored
  // "old", so a shortened length would look like a plain overwrite.
  for (uint32_t length : {65536u, 65539u, 70000u}) {
    SCOPED_TRACE(length);
    ClearErrorHookRecord();
    EXPECT_EQ(WriteProfileData(h, "App", "Key", big.data(), length), 0u);
    // A single code is expected: PRF_WRITE_FAILED does not follow, as it does when the space check
    // refuses.
    EXPECT_EQ(HookedCodes(), std::vector<uint16_t>{PRF_INVALID_PARAMETER});
    EXPECT_EQ(FileBytes("w.ini"), before);
  }
  // The NUL counts: 65535 characters make 65536 bytes, one too many. The 65534 characters written
  // further down make exactly 65535.
  EXPECT_EQ(WriteProfileString(h, "App", "Key", std::string(65535, 't').c_str()), 0u);
  EXPECT_EQ(FileBytes("w.ini"), before);

  // The longest value that fits a stored length goes through whole, in a block of its own.
  EXPECT_EQ(WriteProfileData(h, "App", "Key", big.data(), 65535), 1u);
  EXPECT_EQ(SizeOf("App", "Key"), 65535u);
  EXPECT_EQ(WriteProfileString(h, "App", "Text", std::string(65534, 't').c_str()), 1u);
  EXPECT_EQ(SizeOf("App", "Text"), 65535u);
  std::string back(65535, '\0');
  uint32_t length = 65535;
  ASSERT_EQ(QueryProfileData(h, "App", "Key", back.data(), &length), 1u);
  EXPECT_EQ(length, 65535u);
  EXPECT_EQ(back, big.substr(0, 65535));
}

TEST_F(ProfileWriteTest, ValueOfLengthZeroIsStoredEmpty) {
  // The pointer is not null, so length 0 stores an empty value. A null pointer would ask for the
  // key to be deleted.
  EXPECT_EQ(WriteProfileData(h, "App", "Empty", "", 0), 1u);
  EXPECT_EQ(SizeOf("App", "Empty"), 0u);
  EXPECT_EQ(AppList(h), "App,");
}

TEST_F(ProfileWriteTest, StoreFailureFailsTheWriteAndKeepsWhatWasWritten) {
  ASSERT_EQ(WriteProfileString(h, "App", "Old", "v"), 1u);
  // The first file write the new key needs comes up short.
  HostFaultReset();
  // Armed only after "Old" is in the file, so the short write hits the new key and not the set-up.
  HostFaultArm(HostFaultOp::kWrite, 1, HostFaultKind::kShort);
  EXPECT_EQ(WriteProfileString(h, "App", "New", "value"), 0u);
  EXPECT_TRUE(HostFaultFired());
  EXPECT_EQ(Store().statusWord, PRF_WRITE_FAILED);
  // The fault is cleared before the old key is read back, so the query runs on a working host.
  HostFaultReset();
  EXPECT_EQ(SizeOf("App", "Old"), 2u);  // the key written before is still there
}

}  // namespace

}  // namespace profkit
