// End-to-end runs of build/bin/profgen over scripts in a temporary directory, on a release
// 2.1 host (ZEL_VERSION 20.10), with the profile read back in the test's own process
// (profile_reader.h) afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "profgen/profgen_lines.h"
#include "profgen/profile_reader.h"
#include "service/service_fixture.h"
#include "support/bytes.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace profkit {

class ProfgenRunTest : public ServiceTest {
 protected:
  TempDir dir;
  std::string ini = dir.File("x.ini");

  void SetUp() override {
    ServiceTest::SetUp();
    ASSERT_FALSE(dir.path.empty());
    InstallProgramListHandlers();
    // The set-up writes of a test need not reach the disk one by one.
    SetServiceOptions(SERVICE_OPTION_WRITE_THROUGH, 0);
  }

  std::string Script(const std::string& name, const std::string& text) {
    const std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Runs profgen with args; expects the exit status, the line of message and, on standard
  // error, the whole of err when given, else nothing for a success and exactly one
  // "profgen: " line for a failure.
  ProgramResult RunExpecting(const std::vector<std::string>& args, int message,
                             const std::optional<std::string>& err = std::nullopt) {
    const ProgramResult r = RunBuiltProgram(kProfgen, args, {{"ZEL_VERSION", "20.10"}}, dir.path);
    EXPECT_EQ(r.exitStatus, message);
    EXPECT_EQ(r.out, kMessageLines[message]);
    if (err) {
      EXPECT_EQ(r.err, *err);
    } else if (message == 0) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.err.rfind("profgen: ", 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    return r;
  }

  // A profile at the current level (stamped "2.1", state 5), left open for more set-up
  // steps; CloseSetUp() closes it before the run.
  uint32_t OpenStamped() {
    const uint32_t h = OpenProfile(0, ini.c_str());
    EXPECT_NE(h, 0u);
    EXPECT_EQ(WriteProfileString(h, "VX_INFO", "Version", "2.1"), 1u);
    return h;
  }
  void CloseSetUp(uint32_t h) { ASSERT_EQ(CloseProfile(h), 1u); }
};

}  // namespace profkit
