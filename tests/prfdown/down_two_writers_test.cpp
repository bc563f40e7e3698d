// The converter and another program's write-back (the host's profile services, as dpysetup
// and prflift use them: the file at the path locked, a new copy renamed over it) timed
// against each other at every step: the second runs whole at the Nth host call of the
// first, through the fault seam's pause point, for every N until the first makes no more
// calls. Whatever reported success is in the file afterwards, and the profile's original
// contents are never lost: under the input's name, or under the backup's when the other
// program made a new file in the moment the name was free.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "host/host_fault.h"
#include "host/host_profile.h"
#include "prfdown/down_run.h"
#include "support/env_guard.h"
#include "support/timed_writers.h"
#include "temp_tree.h"

namespace profkit {

namespace {

class DownTwoWriters : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(tree.path.empty()); }
  void TearDown() override { HostFaultReset(); }

  void MakeProfile() {
    std::filesystem::remove_all(tree.path);
    std::filesystem::create_directory(tree.path);
    tree.Put("user.ini", NewerInput{}.App("Base").Key("k", std::string("0\0", 2)).bytes);
  }

  bool Converts() { return RunDown(NlsInfo{}, path).status == DOWN_OK; }

  // The write-back of a host at the newer format's level, which keeps the file in it.
  bool HostWrites() {
    EnvGuard level{"ZEL_VERSION", "20.10"};
    const HostProfile p = HostOpenProfile(1, path.c_str());
    if (p == 0) return false;
    const bool wrote = HostWriteProfileString(p, "Host", "k", "h");
    return HostCloseProfile(p) && wrote;
  }

  // The value of (app, "k") in the file name now, read by the host at a level that writes
  // nothing back; "" when there is none or no file.
  std::string ValueIn(const char* name, const char* app) {
    const std::string file = tree.File(name);
    if (!std::filesystem::exists(file)) return "";
    EnvGuard level{"ZEL_VERSION", "20.00"};
    const HostProfile p = HostOpenProfile(1, file.c_str());
    EXPECT_NE(p, 0u) << name;
    char value[16] = {};
    HostQueryProfileString(p, app, "k", "", value, sizeof value);
    EXPECT_TRUE(HostCloseProfile(p));
    return value;
  }

  bool IsClassic() {
    const Bytes bytes = tree.Files()["user.ini"];
    return bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xFF && bytes[2] == 0xFF &&
           bytes[3] == 0xFF;
  }

  TempTree tree;
  std::string path = tree.File("user.ini");
};

TEST_F(DownTwoWriters, NothingThatReportedSuccessIsLostAtAnyStep) {
  struct Writer {
    const char* name;
    std::function<bool()> run;
  };
  const Writer converter{"prfdown", [this] { return Converts(); }};
  const Writer host{"host services", [this] { return HostWrites(); }};
  for (bool converterFirst : {true, false}) {
    const Writer& first = converterFirst ? converter : host;
    const Writer& second = converterFirst ? host : converter;
    int bothSucceeded = 0;
    int oneRefused = 0;
    uint32_t step = 1;
    for (;; ++step) {
      SCOPED_TRACE(std::string(second.name) + " at step " + std::to_string(step) + " of " +
                   first.name);
      ASSERT_LT(step, 200u);
      MakeProfile();
      const TimedRound r = RunSecondAtStep(step, first.run, second.run);
      const bool firstOk = r.firstOk;
      const bool secondOk = r.secondOk;
      if (!r.secondRan) {
        EXPECT_TRUE(firstOk) << "alone, the first succeeds";
        break;
      }
      const bool converted = converterFirst ? firstOk : secondOk;
      const bool hostWrote = converterFirst ? secondOk : firstOk;
      if (hostWrote) {
        EXPECT_EQ(ValueIn("user.ini", "Host"), "h");
      }
      if (converted) {
        // The host's copy, when it came first, is the one converted; when it came after, the
        // host wrote the converted file back in its own format.
        if (!hostWrote) {
          EXPECT_TRUE(IsClassic());
        }
        EXPECT_EQ(ValueIn("user.ini", "Base"), "0");
        EXPECT_EQ(tree.Files().count("user.@@@"), 0u);
      } else {
        EXPECT_TRUE(ValueIn("user.ini", "Base") == "0" || ValueIn("user.@@@", "Base") == "0")
            << "the original contents are lost";
      }
      EXPECT_EQ(tree.Files().count("user.!!!"), converted ? 0u : tree.Files().count("user.@@@"));
      bothSucceeded += firstOk && secondOk;
      oneRefused += firstOk != secondOk;
    }
    EXPECT_GT(bothSucceeded, 0) << first.name;
    EXPECT_GT(oneRefused, 0) << first.name;
    EXPECT_GT(step, 5u);
  }
}

}  // namespace

}  // namespace profkit
