// DPYSETUP in-process: the option reader, and a write-back that fails under the host's fault
// seam (the writes reach the file only at the close, so that failure is the tool's write
// failure), followed by a stand-in converter that succeeds or fails.
#include "dpysetup/dpysetup_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "dpysetup/dpysetup_options.h"
#include "dpysetup_fixture.h"
#include "host/host_fault.h"
#include "support/env_guard.h"
#include "support/stand_in_converter.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

struct OptionCase {
  std::vector<std::string> args;
  bool help;
  std::string driver, profile, query;
};

class DpySetupOptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(DpySetupOptionsTest, Reads) {
  DpySetupOptions o = ParseDpySetupOptions(GetParam().args);
  EXPECT_EQ(GetParam().help, o.help);
  EXPECT_EQ(GetParam().driver, o.driver);
  EXPECT_EQ(GetParam().profile, o.profilePath);
  EXPECT_EQ(GetParam().query, o.queryPath);
}

INSTANTIATE_TEST_SUITE_P(
    DpySetup, DpySetupOptionsTest,
    ::testing::Values(OptionCase{{}, false, "", "", ""}, OptionCase{{"/h"}, true, "", "", ""},
                      OptionCase{{"/H", "/Dx"}, true, "x", "", ""},
                      OptionCase{{"/Dx", "/h"}, false, "x", "", ""},
                      OptionCase{{"/help"}, false, "", "", ""},
                      OptionCase{{"/D:a", "/c:b", "/q:c"}, false, "a", "b", "c"},
                      OptionCase{{"/Da", "/Cb:c", "/Q::d"}, false, "a", "b:c", ":d"},
                      OptionCase{{"/D:a", "/D:", "/C:x"}, false, "", "x", ""},
                      OptionCase{{"/D:a b", "D:no", "/Z:no", "/"}, false, "a b", "", ""}));

// Every argument that is no option is listed, in order; "/h" only when it is not first.
TEST(DpySetupOptionsIgnored, ListsEveryArgumentThatIsNoOption) {
  EXPECT_EQ((std::vector<std::string>{"u.ini", "/h", "/", "-D:x", "/help", ""}),
            ParseDpySetupOptions({"/D:a", "u.ini", "/h", "/", "-D:x", "/help", "", "/c:b", "/Q"})
                .ignored);
  EXPECT_EQ(std::vector<std::string>{}, ParseDpySetupOptions({"/h", "/D:a"}).ignored);
  EXPECT_EQ(std::vector<std::string>{"x"}, ParseDpySetupOptions({"/H", "x"}).ignored);
}

class DpySetupRunTest : public ::testing::Test {
 protected:
  void SetUp() override { HostFaultReset(); }
  void TearDown() override { HostFaultReset(); }
  // Puts a stand-in converter that ends with status on PATH (none sits beside the test).
  void Converter(int status) { WriteStandInConverter(bin_.File("prfdown"), status); }
  TempDir dir_;
  TempDir bin_;
  EnvGuard level_{"ZEL_VERSION", "20.10"};
  EnvGuard path_{"PATH", bin_.path.c_str()};
};

TEST_F(DpySetupRunTest, FailedWriteBackIsStatus6AndKeepsTheFile) {
  std::string path = dir_.File("x.ini");
  HostProfileData before;
  before.apps.push_back({"Other", {{"k", Text("v")}}});
  const Bytes original = EncodeProfile(before, false);
  // A converter that succeeds keeps the failure and its line; one that fails replaces both.
  for (int converter : {0, 3}) {
    Converter(converter);
    for (HostFaultOp op : {HostFaultOp::kWrite, HostFaultOp::kFlush, HostFaultOp::kRename}) {
      ASSERT_TRUE(WriteFileBytes(path, original));
      HostFaultArm(op, 1, HostFaultKind::kFail);
      std::string diagnostic;
      EXPECT_EQ(converter == 0 ? DPY_DRIVER_WRITE_FAILED : DPY_CONVERTER_BASE + 3,
                RunDpySetup({"/D:merdrv32", "/C:" + path}, &diagnostic));
      EXPECT_TRUE(HostFaultFired());
      if (converter == 0) {
        // The line says the write-back failed and that the file is as it was.
        EXPECT_EQ(0u, diagnostic.rfind(path + ": cannot write the profile back: ", 0))
            << diagnostic;
        EXPECT_NE(std::string::npos, diagnostic.find("; the file is as it was")) << diagnostic;
      } else {
        EXPECT_EQ(path + ": prfdown ended with status 3 (its own line says why)", diagnostic);
      }
      HostFaultReset();
      EXPECT_EQ(original, ReadFileBytes(path));
      EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir_.path),
                                 std::filesystem::directory_iterator{}))
          << "the new copy was left behind";
    }
  }
  Converter(0);
  std::string diagnostic = "stale";
  EXPECT_EQ(DPY_OK, RunDpySetup({"/D:merdrv32", "/C:" + path}, &diagnostic));
  EXPECT_EQ("", diagnostic);  // success is silent
  EXPECT_EQ(3u, [&] {
    HostProfileData data;
    Bytes file = ReadFileBytes(path);
    DecodeProfileImage(file.data(), file.size(), &data);
    return data.apps.size();
  }());
}

// With a say function, the tool's own failure is said before the converter runs, and the
// closing line is the converter's outcome: its failure, or nothing when it succeeded (the
// status of the failure stays).
TEST_F(DpySetupRunTest, OwnFailureIsSaidBeforeTheConverter) {
  std::string path = dir_.File("x.ini");
  HostProfileData before;
  before.apps.push_back({"Other", {{"k", Text("v")}}});
  for (int converter : {0, 3}) {
    SCOPED_TRACE(converter);
    Converter(converter);
    ASSERT_TRUE(WriteFileBytes(path, EncodeProfile(before, false)));
    HostFaultArm(HostFaultOp::kRename, 1, HostFaultKind::kFail);
    std::vector<std::string> said;
    std::string diagnostic;
    const int status = RunDpySetup({"/D:merdrv32", "/C:" + path}, &diagnostic,
                                   [&](const std::string& line) { said.push_back(line); });
    HostFaultReset();
    EXPECT_EQ(converter == 0 ? DPY_DRIVER_WRITE_FAILED : DPY_CONVERTER_BASE + 3, status);
    ASSERT_EQ(1u, said.size());
    EXPECT_EQ(0u, said[0].rfind(path + ": cannot write the profile back: ", 0)) << said[0];
    EXPECT_EQ(converter == 0 ? "" : path + ": prfdown ended with status 3 (its own line says why)",
              diagnostic);
  }
}

}  // namespace

}  // namespace profkit
