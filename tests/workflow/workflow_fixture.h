// A temporary directory where the built programs run one after another the way a user
// chains them, and the checks made after every step: the file passes `prftool check`, and
// what it holds, read by the plain reader of workflow_model.h, is exactly the model.
//
// Every program runs on the same emulated host (code page 850, no system or user profile)
// at the host level the step names; dpysetup and prflift find prfdown beside them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_dir.h"
#include "workflow_model.h"

namespace profkit {

constexpr const char* kRelease21 = "20.10";     // profgen stamps "2.1"; the host writes newer
constexpr const char* kConvertAfter = "20.26";  // dpysetup runs prfdown afterwards

// A program as an RC script record defines it: fields in script order (title, parameters,
// program, working directory, icon, window state and position); every text is present.
inline Program RcProgram(uint8_t category, uint8_t visibility, const std::string& title,
                         const std::string& textD, const std::string& textA,
                         const std::string& textC, const std::string& textB,
                         const std::string& state, int16_t x, int16_t y, int16_t width,
                         int16_t height) {
  Program p;
  p.category = category;
  p.visibility = visibility;
  p.title = title;
  p.textD = textD;
  p.textA = textA;
  p.textC = textC;
  p.textB = textB;
  p.window = {RcWindowFlags(state, x, y, width, height), x, y, width, height};
  return p;
}

class WorkflowTest : public ::testing::Test {
 protected:
  TempDir dir;

  std::string Path(const std::string& name) const { return dir.File(name); }

  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }

  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static ProgramResult Run(const std::string& program, const std::vector<std::string>& args,
                           const char* level = kRelease21) {
    return RunBuiltProgram(std::string(PROFKIT_BIN_DIR) + "/" + program, args,
                           {{"ZEL_VERSION", std::string(level)},
                            {"ZEL_CODEPAGE", std::string("850")},
                            {"ZEL_SYSTEM_PROFILE", std::nullopt},
                            {"ZEL_USER_PROFILE", std::nullopt}});
  }

  // profgen's one line for message n, and its exit status n.
  static void ExpectProfgen(const ProgramResult& r, int message) {
    static const char* kTexts[] = {"Successful completion", "Error in INI file", "Error in RC file",
                                   "Error in update file", "Error when allocating memory"};
    EXPECT_EQ(r.exitStatus, message);
    EXPECT_EQ(r.out, std::string("PROFGEN.EXE - ") + kTexts[message] + " \n");
    // Silent on standard error when it succeeds; one line saying why when it fails.
    if (message == 0) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.err.rfind("profgen: ", 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }

  static void ExpectQuiet(const ProgramResult& r) {
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }

  // The classic file at path passes the structural check and holds exactly model; the
  // applications and keys it held at the last check keep their order (new ones may stand
  // anywhere).
  void ExpectProfile(const std::string& path, const Contents& model) {
    const ProgramResult check = Run("prftool", {"check", path});
    EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
    EXPECT_EQ(check.out.rfind("sound: ", 0), 0u) << check.out;
    const std::string bytes = ReadAll(path);
    ASSERT_TRUE(IsClassicFile(bytes)) << path;
    Contents actual;
    ChainOrder order;
    const std::string problem = ReadClassic(bytes, &actual, &order);
    ASSERT_EQ(problem, "") << path;
    EXPECT_EQ(Difference(model, actual), "") << path;
    auto last = lastOrder_.find(path);
    if (last != lastOrder_.end()) {
      EXPECT_EQ(OrderChange(last->second, order), "") << path;
    }
    lastOrder_[path] = order;
  }

  // The names in directory sub (of the temporary directory), sorted: no temporary or backup
  // file of the converter may stay behind.
  std::vector<std::string> Files(const std::string& sub = "") const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path / sub)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // After a step that deletes, a name made again stands at the end of its chain: the next
  // check starts a new order.
  void ForgetOrder(const std::string& path) { lastOrder_.erase(path); }

 private:
  std::map<std::string, ChainOrder> lastOrder_;
};

}  // namespace profkit
