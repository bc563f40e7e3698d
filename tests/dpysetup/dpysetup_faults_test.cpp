// DPYSETUP's whole run in process with every file operation failing in turn
// (tests/support/fault_loop.h), on a classic host (the profile services write the classic
// format, which the structural checker reads) and on a host that writes the newer format
// (a stand-in converter that succeeds), over an existing profile and a missing one, and in
// /Q mode. A run ends with its failure status and a line on standard error, or with success
// and exactly the file a run without faults leaves; a failed run leaves the original file
// (or none, when there was none), never a part of the new one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dpysetup/dpysetup_run.h"
#include "dpysetup_fixture.h"
#include "host/host_fault.h"
#include "profile/store/store_check.h"
#include "support/env_guard.h"
#include "support/fault_loop.h"
#include "support/stand_in_converter.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

struct Case {
  const char* name;
  const char* level;  // ZEL_VERSION
  bool existing;      // the profile is there before the run
  bool query;         // /Q mode: the text file is the run's result
};

const Case kCases[] = {
    {"classic_existing", "20.00", true, false},
    {"classic_missing", "20.00", false, false},
    {"newer_existing", "20.10", true, false},
    {"query", "20.00", true, true},
};

class DpySetupFaults : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    WriteStandInConverter(bin_.File("prfdown"), 0);
    HostProfileData system;
    system.apps.push_back({"VORQInstall", {{"VORQInstallTarget", Text("C:\\TARGET")}}});
    ASSERT_TRUE(WriteFileBytes(system_, EncodeProfile(system, false)));
  }
  void TearDown() override { HostFaultReset(); }

  // The file the run writes, as it is before the run.
  void Prepare(const std::string& file) {
    std::filesystem::remove(file);
    if (!GetParam().existing) return;
    if (GetParam().query) {
      ASSERT_TRUE(WriteFileBytes(file, Text("stale")));
      return;
    }
    HostProfileData before;
    before.apps.push_back({"Other", {{"k", Text("v")}}});
    ASSERT_TRUE(WriteFileBytes(file, EncodeProfile(before, false)));
  }
  FaultRun Run(const std::string& file, const FaultStep* step) {
    const std::vector<std::string> args =
        GetParam().query ? std::vector<std::string>{"/Q:" + file}
                         : std::vector<std::string>{"/D:MERDRV32", "/C:" + file};
    if (step != nullptr) ArmFaultStep(*step);
    std::string diagnostic;
    FaultRun r;
    r.status = RunDpySetup(args, &diagnostic);
    r.fired = step != nullptr && HostFaultFired();
    HostFaultReset();
    if (!diagnostic.empty()) r.err = "dpysetup: " + diagnostic + "\n";
    return r;
  }

  TempDir dir_;
  TempDir bin_;
  std::string system_ = dir_.File("system.ini");
  EnvGuard level_{"ZEL_VERSION", GetParam().level};
  EnvGuard path_{"PATH", bin_.path.c_str()};
  EnvGuard systemProfile_{"ZEL_SYSTEM_PROFILE", system_.c_str()};
};

TEST_P(DpySetupFaults, EndsToldOrWhole) {
  const Case& c = GetParam();
  const std::string file = dir_.File("x.ini");
  Prepare(file);
  const Bytes before = std::filesystem::exists(file) ? ReadFileBytes(file) : Bytes{};
  const FaultRun clean = Run(file, nullptr);
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_EQ(clean.err, "");
  const Bytes done = ReadFileBytes(file);
  if (c.query) {
    ASSERT_EQ(done, Bytes({'C', ':', '\\', 'T', 'A', 'R', 'G', 'E', 'T'}));
  } else if (std::string(c.level) == "20.00") {
    ASSERT_TRUE(CheckProfileBytes(done.data(), done.size()).sound());
  }

  int told = 0;
  WholeRunFaultLoop(
      [&](const FaultStep& step) {
        Prepare(file);
        return Run(file, &step);
      },
      [&](const FaultStep&, const FaultRun& r) {
        const bool exists = std::filesystem::exists(file);
        const Bytes after = exists ? ReadFileBytes(file) : Bytes{};
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path),
                                std::filesystem::directory_iterator{}),
                  exists ? 2 : 1)
            << "a new copy was left behind";
        if (r.err.empty()) {
          EXPECT_EQ(r.status, 0);
          EXPECT_EQ(after, done) << "a silent run leaves the finished file";
          return;
        }
        ++told;
        if (c.query) {
          // The mode's status is always 0; its line says why the file is not there.
          EXPECT_EQ(r.status, 0);
          EXPECT_FALSE(exists) << r.err;
          return;
        }
        ExpectToldWhy(r, "dpysetup");
        // Only a directory that could not be synced after the rename leaves the new file,
        // and the line says so.
        if (r.err.find("holds the new keys") != std::string::npos) {
          EXPECT_EQ(after, done) << r.err;
        } else {
          EXPECT_EQ(after, before) << r.err;
        }
      });
  EXPECT_GT(told, 0) << "no fault made the run fail";
}

INSTANTIATE_TEST_SUITE_P(Runs, DpySetupFaults, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace profkit
