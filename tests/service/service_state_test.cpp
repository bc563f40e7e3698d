// The engine's start-up, the option word, the lock, the error hook's record and the words
// for the codes it holds.
#include "profile/service/service_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "common/nls.h"
#include "service_fixture.h"
#include "support/env_guard.h"

namespace profkit {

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

// The national-language information comes from the process's code page at start-up.
TEST_F(ServiceTest, StartTakesTheCodePageOfTheProcess) {
  const struct {
    const char* codePage;
    uint16_t doubleByte;
  } cases[] = {{"850", 0}, {"932", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    EnvGuard page("ZEL_CODEPAGE", c.codePage);
    ResetProfileService();
    ASSERT_TRUE(StartProfileEngine());
    NlsInfo want;
    InitNls(0, 0, &want);
    EXPECT_EQ(Service().nls.codePage, want.codePage);
    EXPECT_EQ(Service().nls.doubleByte != 0, c.doubleByte != 0);
    EXPECT_EQ(std::memcmp(Service().nls.leadRanges, want.leadRanges, sizeof want.leadRanges), 0);
  }
}

// What a fixture relies on between tests: a table a test left in use is empty again after
// the reset and the next start.
TEST_F(ServiceTest, ResetAndStartEmptyAUsedTable) {
  OpenProfileEntry& e = Service().profiles.entries[2];
  e.refCount = 1;
  e.fileHandle = 7;
  std::strcpy(e.fileName, "x.ini");
  e.image.imageLength = 20;
  Service().profiles.count = 2;
  SelectCurrentEntry(&e);
  ResetProfileService();
  ASSERT_TRUE(StartProfileEngine());
  EXPECT_EQ(Service().profiles.count, 0u);
  EXPECT_EQ(Service().current, nullptr);
  EXPECT_EQ(Store().current, nullptr);
  EXPECT_EQ(e.refCount, 0u);
  EXPECT_EQ(e.fileHandle, HOST_NO_FILE);
  EXPECT_EQ(e.fileName[0], '\0');
  EXPECT_EQ(e.image.imageLength, 0u);
}

// A tool starts the engine before each profile it opens: starting again keeps the profiles
// already open, the current entry and a work area that has grown since.
TEST_F(ServiceTest, StartingAgainKeepsWhatIsOpen) {
  OpenProfileEntry& e = Service().profiles.entries[1];
  e.refCount = 1;
  e.fileHandle = 7;
  std::strcpy(e.fileName, "x.ini");
  Service().profiles.count = 1;
  SelectCurrentEntry(&e);
  ASSERT_TRUE(HostResizeBlock(Service().workArea, 20000));
  Service().workAreaSize = 20000;
  EXPECT_TRUE(StartProfileEngine());
  EXPECT_EQ(Service().profiles.count, 1u);
  EXPECT_EQ(Service().current, &e);
  EXPECT_EQ(Store().current, &e.image);
  EXPECT_EQ(e.refCount, 1u);
  EXPECT_EQ(e.fileHandle, 7u);
  EXPECT_STREQ(e.fileName, "x.ini");
  EXPECT_EQ(Service().workAreaSize, 20000u);
  EXPECT_EQ(Service().workArea.size(), 20000u);
  e = OpenProfileEntry{};  // nothing of it is a real file
  SelectCurrentEntry(nullptr);
}

TEST_F(ServiceTest, CurrentEntryAndStoreImageMoveTogether) {
  OpenProfileEntry& e = Service().profiles.entries[1];
  SelectCurrentEntry(&e);
  EXPECT_EQ(Service().current, &e);
  EXPECT_EQ(Store().current, &e.image);
  SelectCurrentEntry(nullptr);
  EXPECT_EQ(Store().current, nullptr);
}

// No memory for the work area: nothing is started, and the next start tries again.
TEST_F(ServiceTest, WorkAreaFailureAtStartLeavesNoArea) {
  ResetProfileService();
  HostFaultArm(HostFaultOp::kAllocate, 1, HostFaultKind::kFail);
  EXPECT_FALSE(StartProfileEngine());
  EXPECT_EQ(Service().workAreaSize, 0u);
  EXPECT_TRUE(Service().workArea.empty());
  EXPECT_TRUE(StartProfileEngine());
  EXPECT_EQ(Service().workAreaSize, 16284u);
  EXPECT_EQ(Service().workArea.size(), 16284u);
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
  EXPECT_EQ(ErrorHookRecordCount(), 5002u);
  ClearErrorHookRecord();
  EXPECT_TRUE(Hooked().empty());
  EXPECT_EQ(ErrorHookRecordCount(), 0u);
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
  // The same requests give the same results after a read and a clear, and the record holds
  // what they announce as it did the first time: the refusal of the missing buffer only.
  EXPECT_EQ(QueryProfileSize(PROFILE_USER, "a", "k", &size), 0u);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(QueryProfileSize(1, "a", "k", nullptr), 0u);
  EXPECT_EQ(ErrorHookRecord(),
            (std::vector<ErrorHookCall>{{PRF_SEVERITY_ERROR, PRF_INVALID_PARAMETER, 0}}));
  EXPECT_EQ(ErrorHookRecordCount(), 1u);
}

// The code a reader of the record takes for the request that just failed: the first one
// the hook was given, else the status word the request left, else none.
TEST_F(ServiceTest, FailedRequestCodeTakesTheFirstHookedCodeElseTheStatusWord) {
  ClearErrorHookRecord();
  Store().statusWord = PRF_OK;
  EXPECT_EQ(FailedRequestCode(), PRF_OK);
  EXPECT_EQ(CloseProfile(PROFILE_USER), 0u);  // the handler's code reaches only the status word
  EXPECT_EQ(FailedRequestCode(), PRF_INVALID_HANDLE);
  EXPECT_EQ(QueryProfileSize(1, "a", "k", nullptr), 0u);  // refused before it is sent
  EXPECT_EQ(FailedRequestCode(), PRF_INVALID_PARAMETER);
  ErrorHook(PRF_SEVERITY_ERROR, PRF_NO_SPACE);
  EXPECT_EQ(FailedRequestCode(), PRF_INVALID_PARAMETER);  // the first call is the cause
  ClearErrorHookRecord();
  EXPECT_EQ(FailedRequestCode(), PRF_INVALID_HANDLE);  // the status word the close left
}

// Every code a request can fail with has words of its own, so that no two failures read
// the same; a code without words is named by its number.
TEST(EngineErrorNameTest, EveryCodeHasItsOwnWords) {
  const uint16_t codes[] = {
      PRF_NO_SPACE,
      PRF_BUFFER_TOO_SMALL,
      PRF_FREE_FAILED,
      PRF_INVALID_HANDLE,
      PRF_OPEN_FAILED,
      PRF_FILE_IO_FAILED,
      PRF_INVALID_PARAMETER,
      PRF_NOT_FOUND,
      PRF_NO_MEMORY,
      PRF_WRITE_FAILED,
      PRF_PL_BAD_FORMAT,
      PRF_PL_BAD_GROUP,
      PRF_PL_DUPLICATE_TITLE,
      PRF_PL_BAD_TITLE,
      PRF_PL_NO_ENTRY,
      PRF_PL_BAD_HANDLE,
      PRF_PL_EMPTY,
      PRF_PL_NO_MEMORY,
      PRF_PL_LOCK_FAILED,
      PRF_PL_EMPTY_RECORD,
      PRF_PL_READ_FAILED,
      PRF_PL_WRITE_FAILED,
      PRF_PL_BAD_POINTER,
      PRF_PL_ALREADY_CONVERTED,
      PRF_PL_CONVERSION_FAILED,
      PRF_PL_PROTECTED,
      PRF_PL_BAD_CATEGORY,
  };
  std::set<std::string> seen;
  for (const uint16_t code : codes) {
    ASSERT_NE(EngineErrorText(code), nullptr) << code;
    EXPECT_EQ(EngineErrorName(code), EngineErrorText(code)) << code;
    EXPECT_TRUE(seen.insert(EngineErrorText(code)).second) << code << " reads as another code";
  }
  EXPECT_EQ(EngineErrorText(PRF_OK), nullptr);
  EXPECT_EQ(EngineErrorText(PRF_UNKNOWN_REQUEST), nullptr);
  EXPECT_EQ(EngineErrorName(PRF_UNKNOWN_REQUEST), "error 4380");
  EXPECT_EQ(EngineErrorName(1), "error 1");
}

}  // namespace

}  // namespace profkit
