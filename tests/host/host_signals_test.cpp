// Holding signals: what a hold blocks, that a held signal waits for the release, that the
// mask comes back as it was, and the test seam's failure.
#include "host/host_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include "host/host_fault.h"

namespace profkit {

namespace {

// Exercises HostHoldSignals and HostReleaseSignals by reading the calling thread's signal mask and
// counting SIGUSR1 deliveries. The fixture installs the counting handler and resets host faults
// around each test, then puts the old handler back. The counter is volatile sig_atomic_t because
// the handler can interrupt the code that reads it.
volatile sig_atomic_t gDelivered = 0;
void CountSignal(int) {
  gDelivered = gDelivered + 1;
}

bool Blocked(int signal) {
  sigset_t now;
  // With a null new set the first argument is ignored, so this reads the mask without changing it.
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, signal) == 1;
}

class SignalHoldTest : public ::testing::Test {
 protected:
  struct sigaction old_ {};
  void SetUp() override {
    HostFaultReset();
    gDelivered = 0;
    struct sigaction sa {};
    sa.sa_handler = CountSignal;
    sigemptyset(&sa.sa_mask);
    // Must precede any raised SIGUSR1, whose default action ends the process.
    sigaction(SIGUSR1, &sa, &old_);
  }
  void TearDown() override {
    sigaction(SIGUSR1, &old_, nullptr);
    HostFaultReset();
  }
};

TEST_F(SignalHoldTest, BlocksAsynchronousSignalsOnlyAndRestoresTheMask) {
  ASSERT_FALSE(Blocked(SIGINT));
  HostSignalHold hold;
  ASSERT_EQ(HostHoldSignals(&hold), HOST_OK);
  EXPECT_TRUE(hold.held);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGCHLD}) {
    EXPECT_TRUE(Blocked(s)) << s;
  }
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
    EXPECT_FALSE(Blocked(s)) << s;
  }
  HostReleaseSignals(&hold);
  EXPECT_FALSE(hold.held);
  EXPECT_FALSE(Blocked(SIGINT));
  EXPECT_FALSE(Blocked(SIGUSR1));
}

TEST_F(SignalHoldTest, HeldSignalIsDeliveredAtTheRelease) {
  HostSignalHold hold;
  ASSERT_EQ(HostHoldSignals(&hold), HOST_OK);
  // Aimed at this thread, because another thread with the signal unblocked could take a
  // process-wide one.
  pthread_kill(pthread_self(), SIGUSR1);
  EXPECT_EQ(gDelivered, 0);
  HostReleaseSignals(&hold);
  EXPECT_EQ(gDelivered, 1);
}

TEST_F(SignalHoldTest, NestedHoldsReleaseToTheOuterMask) {
  HostSignalHold outer, inner;
  ASSERT_EQ(HostHoldSignals(&outer), HOST_OK);
  ASSERT_EQ(HostHoldSignals(&inner), HOST_OK);
  // The inner hold began with SIGINT already blocked, so its release keeps it blocked; only the
  // outer one reopens it.
  HostReleaseSignals(&inner);
  EXPECT_TRUE(Blocked(SIGINT));
  HostReleaseSignals(&outer);
  EXPECT_FALSE(Blocked(SIGINT));
}

TEST_F(SignalHoldTest, InjectedFailureLeavesTheMaskAndReleaseDoesNothing) {
  // Counts calls: the first hold succeeds, the second fails, the third succeeds again.
  HostFaultArm(HostFaultOp::kHoldSignals, 2, HostFaultKind::kFail);
  HostSignalHold first, second;
  ASSERT_EQ(HostHoldSignals(&first), HOST_OK);
  HostReleaseSignals(&first);
  EXPECT_EQ(HostHoldSignals(&second), HOST_GEN_FAILURE);
  EXPECT_FALSE(second.held);
  EXPECT_FALSE(Blocked(SIGINT));
  HostReleaseSignals(&second);
  EXPECT_FALSE(Blocked(SIGINT));
  HostSignalHold third;
  EXPECT_EQ(HostHoldSignals(&third), HOST_OK) << "not persistent";
  HostReleaseSignals(&third);
}

}  // namespace

}  // namespace profkit
