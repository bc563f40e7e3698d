// PRFLIFT run in this process, so that the host's seams can fail one step: the message queue
// (2), the window (3), the worker's memory (4), the worker's start (8, with its line on
// standard error), and the write-back of a changed copy at close (6). Each ends the program
// with its status and leaves the copies as they were.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_fault.h"
#include "host/host_memory.h"
#include "host/host_thread.h"
#include "prflift/prflift.h"
#include "prflift_copies.h"

namespace profkit {

namespace {

class PrfliftRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteCopy(c_.ini, {{"A", "k", Text("C:\\ZEL")}}, kNewerLevel);
    WriteCopy(c_.syini, {{"S", "k", Text("C:\\ZEL")}}, kNewerLevel);
    ini_ = ReadBytes(c_.ini);
    syini_ = ReadBytes(c_.syini);
    HostFaultReset();  // the calls of the set-up do not count towards an armed fault
  }
  void TearDown() override { HostFaultReset(); }
  int Run(const char* level) {
    EnvGuard version("ZEL_VERSION", level);
    std::vector<std::string> args = {"prflift", "C", "D", c_.client};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return Prflift_Run(static_cast<int>(args.size()), argv.data());
  }
  void ExpectUntouched() {
    EXPECT_EQ(ReadBytes(c_.ini), ini_);
    EXPECT_EQ(ReadBytes(c_.syini), syini_);
    EXPECT_EQ(c_.Files(), (std::vector<std::string>{"ZELINI.20", "ZELSYINI.20"}));
  }

  ClientDir c_;
  std::string ini_;
  std::string syini_;
};

TEST_F(PrfliftRunTest, CompleteRunRewritesAndClosesTheWindow) {
  EXPECT_EQ(Run(kClassicLevel), 0);
  EXPECT_EQ(sPrflift_rc, 0);
  EXPECT_EQ(ReadValue(c_.ini, "A", "k"), Text("D:\\ZEL"));
  EXPECT_EQ(ReadValue(c_.syini, "S", "k"), Text("D:\\ZEL"));
  EXPECT_EQ(szClientPath, c_.client + "/ZEL/");
  EXPECT_EQ(szIniFilename, c_.syini);
  // The worker reported to the client window, and the window is gone with the loop.
  EXPECT_NE(prflift_hwnd, 0u);
  EXPECT_EQ(prflift_hwnd, hwndClient);
  EXPECT_FALSE(HostQueryWindow(hwndFrame, nullptr));
  // A second run in the same process registers afresh.
  EXPECT_EQ(Run(kClassicLevel), 0);
}

TEST_F(PrfliftRunTest, SetUpFailuresEndWithTheirStatus) {
  HostFaultArm(HostFaultOp::kCreateMsgQueue, 1, HostFaultKind::kFail);
  EXPECT_EQ(Run(kNewerLevel), 2);
  ExpectUntouched();
  HostFaultArm(HostFaultOp::kCreateStdWindow, 1, HostFaultKind::kFail);
  EXPECT_EQ(Run(kNewerLevel), 3);
  ExpectUntouched();
  HostFaultArm(HostFaultOp::kAllocate, 1, HostFaultKind::kFail);
  EXPECT_EQ(Run(kNewerLevel), 4);
  ExpectUntouched();
}

TEST_F(PrfliftRunTest, WorkerNotStartedEndsWithStatus8) {
  HostFaultArm(HostFaultOp::kBeginThread, 1, HostFaultKind::kFail);
  testing::internal::CaptureStderr();
  int status = Run(kNewerLevel);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 8);
  EXPECT_EQ(err, "beginthread error: " + std::string(std::strerror(EAGAIN)) + "\n");
  ExpectUntouched();
}

TEST_F(PrfliftRunTest, FailedWriteBackAtCloseIsStatus6AndStopsFurtherCopies) {
  // The host writes a changed copy into a new file, flushes it, renames it over the copy and
  // flushes the directory: two flushes per copy written back. The failing copy keeps its old
  // bytes, a copy before it stays rewritten, a copy after it is not opened (it would be
  // rewritten: writes work again).
  HostFaultArm(HostFaultOp::kFlush, 1, HostFaultKind::kFail);
  EXPECT_EQ(Run(kClassicLevel), 6);
  EXPECT_TRUE(HostFaultFired());
  HostFaultReset();
  ExpectUntouched();
  EXPECT_EQ(szPrflift_diagnostic,
            c_.ini + ": cannot write the copy back: general failure; the file is as it was");

  HostFaultArm(HostFaultOp::kFlush, 3, HostFaultKind::kFail);  // the second copy's file
  EXPECT_EQ(Run(kClassicLevel), 6);
  EXPECT_TRUE(HostFaultFired());
  HostFaultReset();
  EXPECT_EQ(szPrflift_diagnostic, c_.syini +
                                      ": cannot write the copy back: general failure; the file "
                                      "is as it was; " +
                                      c_.ini + " keeps its changes");
  EXPECT_EQ(ReadValue(c_.ini, "A", "k"), Text("D:\\ZEL"));
  EXPECT_EQ(ReadBytes(c_.syini), syini_);
  EXPECT_EQ(c_.Files(), (std::vector<std::string>{"ZELINI.20", "ZELSYINI.20"}));
}

TEST_F(PrfliftRunTest, ConverterSuccessDoesNotHideAFailedWriteBack) {
  // The converter is found on PATH here (nothing named prfdown stands beside this test).
  EnvGuard path("PATH", PROFKIT_BIN_DIR);
  HostFaultArm(HostFaultOp::kWrite, 1, HostFaultKind::kFail, true);
  EXPECT_EQ(Run(kNewerLevel), 6);
  HostFaultReset();
  // Converted, but the drive letter never reached the file.
  EXPECT_TRUE(IsClassicFormat(ReadBytes(c_.ini)));
  EXPECT_EQ(ReadValue(c_.ini, "A", "k"), Text("C:\\ZEL"));
  EXPECT_EQ(ReadBytes(c_.syini), syini_);
}

TEST_F(PrfliftRunTest, FailingConverterAfterAFailedWriteBackIsStatus7) {
  // No converter anywhere: it cannot be started, which is a failing converter; its result
  // decides over the failed write-back before it.
  TempDir nowhere;
  EnvGuard path("PATH", nowhere.path.c_str());
  HostFaultArm(HostFaultOp::kFlush, 1, HostFaultKind::kFail);
  EXPECT_EQ(Run(kNewerLevel), 7);
  HostFaultReset();
  ExpectUntouched();
}

}  // namespace

}  // namespace profkit
