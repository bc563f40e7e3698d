// PRFLIFT's whole run in process with every file operation failing in turn
// (tests/support/fault_loop.h), on a classic host and on one that writes the newer format
// (with a stand-in converter that succeeds). A run ends with its failure status and a line
// on standard error, or with success and exactly the copies a run without faults leaves;
// after a failed run each copy is either as it was or exactly as the run without faults
// leaves it, never a part of it, and no new copy is left beside them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_fault.h"
#include "prflift/prflift.h"
#include "prflift_copies.h"
#include "profile/store/store_check.h"
#include "support/fault_loop.h"
#include "support/stand_in_converter.h"

namespace profkit {

namespace {

class PrfliftFaults : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { WriteStandInConverter(bin_.File("prfdown"), 0); }
  void TearDown() override { HostFaultReset(); }

  void Prepare() {
    WriteCopy(c_.ini, {{"A", "k", Text("C:\\ZEL")}, {"A", "other", Text("E:\\X")}}, GetParam());
    WriteCopy(c_.syini, {{"S", "k", Text("c:\\ZEL\\DLL")}}, GetParam());
  }
  FaultRun Run(const FaultStep* step) {
    EnvGuard version("ZEL_VERSION", GetParam());
    std::vector<std::string> args = {"prflift", "C", "D", c_.client};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (step != nullptr) ArmFaultStep(*step);
    testing::internal::CaptureStderr();
    FaultRun r;
    r.status = Prflift_Run(static_cast<int>(args.size()), argv.data());
    r.err = testing::internal::GetCapturedStderr();
    r.fired = step != nullptr && HostFaultFired();
    HostFaultReset();
    return r;
  }

  ClientDir c_;
  TempDir bin_;
  EnvGuard path_{"PATH", bin_.path.c_str()};
};

TEST_P(PrfliftFaults, EndsToldOrWhole) {
  Prepare();
  const std::string ini = ReadBytes(c_.ini);
  const std::string syini = ReadBytes(c_.syini);
  const FaultRun clean = Run(nullptr);
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_EQ(clean.err, "");
  const std::string iniDone = ReadBytes(c_.ini);
  const std::string syiniDone = ReadBytes(c_.syini);
  ASSERT_NE(iniDone, ini);
  ASSERT_NE(syiniDone, syini);
  if (IsClassicFormat(iniDone)) {
    ASSERT_TRUE(CheckProfileBytes(reinterpret_cast<const uint8_t*>(iniDone.data()), iniDone.size())
                    .sound());
  }

  const int failures = WholeRunFaultLoop(
      [&](const FaultStep& step) {
        Prepare();
        return Run(&step);
      },
      [&](const FaultStep&, const FaultRun& r) {
        EXPECT_EQ(c_.Files(), (std::vector<std::string>{"ZELINI.20", "ZELSYINI.20"}));
        const std::string iniAfter = ReadBytes(c_.ini);
        const std::string syiniAfter = ReadBytes(c_.syini);
        if (r.status == 0) {
          EXPECT_EQ(r.err, "");
          EXPECT_EQ(iniAfter, iniDone);
          EXPECT_EQ(syiniAfter, syiniDone);
          return;
        }
        ExpectToldWhy(r, "prflift");
        EXPECT_TRUE(iniAfter == ini || iniAfter == iniDone) << r.err;
        EXPECT_TRUE(syiniAfter == syini || syiniAfter == syiniDone) << r.err;
        // The copies are done in order: the second is changed only after the first.
        if (syiniAfter != syini) {
          EXPECT_EQ(iniAfter, iniDone) << r.err;
        }
      });
  EXPECT_GT(failures, 0) << "no fault made the run fail";
}

INSTANTIATE_TEST_SUITE_P(Levels, PrfliftFaults, ::testing::Values(kClassicLevel, kNewerLevel),
                         [](const auto& info) {
                           return std::string(info.param) == kClassicLevel ? "classic" : "newer";
                         });

}  // namespace

}  // namespace profkit
