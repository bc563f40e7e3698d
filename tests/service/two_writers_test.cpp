// Two writers of one profile timed against each other at every step: the engine (as prftool
// and profgen use it: the file opened and locked, changed in place) and the host's profile
// services (as dpysetup and prflift use them: the file held under the same lock, a new copy
// written and renamed over it). The second writer runs whole at the Nth host file call of
// the first, through the fault seam's pause point, for every N until the first writer
// makes no more calls. Each writer ends in success or in a reported failure; whatever
// reported success is in the file afterwards: no update is lost.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/host_fault.h"
#include "host/host_profile.h"
#include "service/service_fixture.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"
#include "support/timed_writers.h"
#include "tests/support/engine_inside.h"

namespace profkit {

namespace {

class TwoWritersTest : public ServiceTest {
 protected:
  TempDir dir;
  std::string path = dir.File("p.ini");
  // The host writes the classic format below level 20.10, so the engine can open its copy.
  EnvGuard version{"ZEL_VERSION", "20.00"};

  void TearDown() override {
    HostFaultReset();
    ServiceTest::TearDown();
  }

  // The profile both writers start from: one application the engine made.
  void MakeProfile() {
    std::remove(path.c_str());
    const uint32_t h = OpenProfile(0, path.c_str());
    ASSERT_NE(h, 0u);
    ASSERT_EQ(WriteProfileString(h, "Base", "k", "0"), 1u);
    ASSERT_EQ(CloseProfile(h), 1u);
  }

  bool EngineWrites() {
    const uint32_t h = OpenProfile(0, path.c_str());
    if (h == 0) return false;
    const bool wrote = WriteProfileString(h, "Engine", "k", "e") != 0;
    return CloseProfile(h) != 0 && wrote;
  }

  bool HostWrites() {
    const HostProfile p = HostOpenProfile(1, path.c_str());
    if (p == 0) return false;
    const bool wrote = HostWriteProfileString(p, "Host", "k", "h");
    return HostCloseProfile(p) && wrote;
  }

  // The value of (app, "k") in the file now, read by the engine; "" when there is none.
  std::string ValueOf(const char* app) {
    const uint32_t h = OpenProfile(0, path.c_str());
    EXPECT_NE(h, 0u);
    char value[16] = {};
    QueryProfileString(h, app, "k", "", value, sizeof value);
    EXPECT_EQ(CloseProfile(h), 1u);
    return value;
  }
};

TEST_F(TwoWritersTest, NoUpdateIsLostAtAnyStep) {
  struct Writer {
    const char* name;
    const char* app;
    const char* value;
    std::function<bool()> write;
  };
  const Writer engine{"engine", "Engine", "e", [this] { return EngineWrites(); }};
  const Writer host{"host services", "Host", "h", [this] { return HostWrites(); }};
  struct Order {
    const Writer* first;
    const Writer* second;
  };
  for (const Order& o : {Order{&engine, &host}, Order{&host, &engine}}) {
    int bothSucceeded = 0;
    int oneRefused = 0;
    uint32_t step = 1;
    for (;; ++step) {
      SCOPED_TRACE(std::string(o.second->name) + " at step " + std::to_string(step) + " of " +
                   o.first->name);
      ASSERT_LT(step, 500u);
      MakeProfile();
      const TimedRound r = RunSecondAtStep(
          step, [&] { return o.first->write(); }, [&] { return o.second->write(); });
      const bool firstOk = r.firstOk;
      const bool secondOk = r.secondOk;
      if (!r.secondRan) {
        EXPECT_TRUE(firstOk) << "alone, the first writer succeeds";
        break;
      }
      // What reported success is in the file; what reported failure is not.
      EXPECT_EQ(ValueOf(o.first->app), firstOk ? o.first->value : "");
      EXPECT_EQ(ValueOf(o.second->app), secondOk ? o.second->value : "");
      EXPECT_EQ(ValueOf("Base"), "0");
      bothSucceeded += firstOk && secondOk;
      oneRefused += firstOk != secondOk;
    }
    // Some steps lie outside the other's lock (both succeed), some inside it (one is
    // refused): the loop met both.
    EXPECT_GT(bothSucceeded, 0) << o.first->name;
    EXPECT_GT(oneRefused, 0) << o.first->name;
    EXPECT_GT(step, 5u);
  }
}

}  // namespace

}  // namespace profkit
