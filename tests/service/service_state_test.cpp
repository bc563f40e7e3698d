// Service start-up, the option word, the lock and the error hook's record.
#include "profile/service/service_state.h"

#include <gtest/gtest.h>

#include <cstring>

#include "service_fixture.h"

namespace {

TEST_F(ServiceTest, StartsWithWriteThroughOnAndAnEmptyTable) {
  EXPECT_EQ(Store().optionWord, 0x4000u);
  EXPECT_EQ(Store().statusWord, 0u);
  EXPECT_EQ(Service().readyFlag, 1u);
  EXPECT_EQ(Service().profiles.count, 0u);
  EXPECT_EQ(Service().current, nullptr);
  EXPECT_EQ(Store().current, nullptr);
  EXPECT_EQ(Service().profiles.entries.size(), 61u);  // entry 0 and 60 handles
}

TEST_F(ServiceTest, InitProfileServiceEmptiesAUsedTable) {
  OpenProfileEntry& e = Service().profiles.entries[2];
  e.refCount = 1;
  e.fileHandle = 7;
  std::strcpy(e.fileName, "x.ini");
  e.image.imageLength = 20;
  Service().profiles.count = 2;
  SelectCurrentEntry(&e);
  InitProfileService();
  EXPECT_EQ(Service().profiles.count, 0u);
  EXPECT_EQ(Service().current, nullptr);
  EXPECT_EQ(Store().current, nullptr);
  EXPECT_EQ(e.refCount, 0u);
  EXPECT_EQ(e.fileHandle, HOST_NO_FILE);
  EXPECT_EQ(e.fileName[0], '\0');
  EXPECT_EQ(e.image.imageLength, 0u);
}

TEST_F(ServiceTest, CurrentEntryAndStoreImageMoveTogether) {
  OpenProfileEntry& e = Service().profiles.entries[1];
  SelectCurrentEntry(&e);
  EXPECT_EQ(Service().current, &e);
  EXPECT_EQ(Store().current, &e.image);
  SelectCurrentEntry(nullptr);
  EXPECT_EQ(Store().current, nullptr);
}

TEST_F(ServiceTest, WorkAreaFailureAtStartLeavesNoArea) {
  TEST_ResetProfileService();
  HostMemoryFaultArm(1);
  EXPECT_FALSE(ObtainRequestWorkArea());
  EXPECT_EQ(Service().workAreaSize, 0u);
  EXPECT_TRUE(Service().workArea.empty());
  EXPECT_TRUE(ObtainRequestWorkArea());
  EXPECT_EQ(Service().workAreaSize, 16284u);
}

struct OptionCase {
  uint32_t before;
  uint32_t mask;
  uint16_t set;
  uint32_t after;
};

TEST_F(ServiceTest, SetServiceOptionsTouchesOnlyTheMask) {
  const OptionCase cases[] = {
      {0x4000, 0x4000, 0, 0x0000},
      {0x0000, 0x4000, 1, 0x4000},
      {0x4000, 0x4000, 1, 0x4000},
      {0x0000, 0x4000, 0, 0x0000},
      {0xFFFFFFFF, 0x4000, 0, 0xFFFFBFFF},
      {0x12345678, 0x4000, 0, 0x12341678},
      {0x12341678, 0x4000, 0xFFFF, 0x12345678},  // any non-zero flag sets
      {0x80000001, 0x4000, 2, 0x80004001},
      {0x4000, 0x0001, 1, 0x4001},
  };
  for (const auto& c : cases) {
    Store().optionWord = c.before;
    SetServiceOptions(c.mask, c.set);
    EXPECT_EQ(Store().optionWord, c.after)
        << std::hex << c.before << " mask " << c.mask << " set " << c.set;
  }
  // The start value comes back after clearing and setting the write-through bit.
  Store().optionWord = SERVICE_OPTION_WRITE_THROUGH;
  SetServiceOptions(SERVICE_OPTION_WRITE_THROUGH, 0);
  SetServiceOptions(SERVICE_OPTION_WRITE_THROUGH, 1);
  EXPECT_EQ(Store().optionWord, 0x4000u);
}

TEST_F(ServiceTest, LockCellHoldsTheMutexWhileHeld) {
  uint32_t lock = 0;
  EnterProfileService(&lock);
  EXPECT_NE(lock, 0u);
  EXPECT_TRUE(Service().lockHeld);
  LeaveProfileService(&lock);
  EXPECT_EQ(lock, 0u);
  EXPECT_FALSE(Service().lockHeld);
  // Taken again after release: one request after another.
  EnterProfileService(&lock);
  LeaveProfileService(&lock);
  EXPECT_FALSE(Service().lockHeld);
}

TEST_F(ServiceTest, ErrorHookRecordsBothShapesAndIsBounded) {
  ErrorHook(PRF_SEVERITY_SEVERE, PRF_INVALID_HANDLE);
  ErrorHookCell(0x0004110Fu);
  EXPECT_EQ(Hooked(), (std::vector<ErrorHookCall>{{12, 4373, 0}, {4, 0x110F, 0x6000}}));
  for (int i = 0; i < 5000; ++i) ErrorHook(4, PRF_NO_SPACE);
  EXPECT_EQ(Hooked().size(), ERROR_HOOK_RECORD_LIMIT);
  EXPECT_EQ(TEST_ErrorHookCallCount(), 5002u);
  TEST_ResetErrorHookCalls();
  EXPECT_TRUE(Hooked().empty());
  EXPECT_EQ(TEST_ErrorHookCallCount(), 0u);
}

TEST_F(ServiceTest, ReadingTheErrorRecordChangesNothing) {
  // What an inspection tool does around a request: clear, send, read. A request refused by
  // a handler leaves its code in the status word; reading and clearing the record keep it.
  ClearErrorHookRecord();
  EXPECT_EQ(CloseProfile(PROFILE_USER), 0u);
  EXPECT_EQ(Store().statusWord, PRF_INVALID_HANDLE);
  EXPECT_TRUE(ErrorHookRecord().empty());  // the close handler's code stays in the status word
  uint32_t size = 0;
  EXPECT_EQ(QueryProfileSize(1, "a", "k", nullptr), 0u);
  const uint32_t optionWord = Store().optionWord;
  EXPECT_EQ(ErrorHookRecord(),
            (std::vector<ErrorHookCall>{{PRF_SEVERITY_ERROR, PRF_INVALID_PARAMETER, 0}}));
  EXPECT_EQ(ErrorHookRecordCount(), 1u);
  EXPECT_EQ(Store().statusWord, PRF_INVALID_HANDLE);
  ClearErrorHookRecord();
  EXPECT_TRUE(ErrorHookRecord().empty());
  EXPECT_EQ(ErrorHookRecordCount(), 0u);
  EXPECT_EQ(Store().statusWord, PRF_INVALID_HANDLE);
  EXPECT_EQ(Store().optionWord, optionWord);
  EXPECT_EQ(Service().workAreaSize, 16284u);
  // The same request gives the same result after a read and a clear.
  EXPECT_EQ(QueryProfileSize(PROFILE_USER, "a", "k", &size), 0u);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(TEST_ErrorHookCalls(), ErrorHookRecord());  // the test names read the same record
}

}  // namespace
