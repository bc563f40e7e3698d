// prftool compact, run as a program: a file the engine left with free space after deletes
// is rewritten without it, contents and order unchanged, mode kept, no temporary file left;
// a damaged file, and a file beside which the temporary name is taken, are refused and
// left as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "../support/temp_dir.h"
#include "access/profile_walk.h"
#include "profile/store/store_check.h"
#include "profile_image.h"
#include "run_tool.h"

namespace profkit {

namespace {

CheckReport Check(const std::string& bytes) {
  return CheckProfileBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Made by the engine: sets, then deletes in the middle, so that free space remains.
std::string Fragmented(const TempDir& dir) {
  const std::string file = dir.File("made.ini");
  const ToolRun run = RunTool({"apply", file},
                              "set\tAlpha\tk0\tzero\n"
                              "set\tBeta\tk1\tone one one\n"
                              "set\tAlpha\tk2\ttwo\n"
                              "set\tGamma\tk3\tthree\n"
                              "set\tBeta\tk4\tfour\n"
                              "delkey\tBeta\tk1\n"
                              "delkey\tAlpha\tk0\n");
  EXPECT_EQ(run.status, 0) << run.err;
  return ReadFile(file);
}

TEST(Compact, DropsFreeSpaceAndKeepsContentsOrderAndMode) {
  TempDir dir;
  const std::string before = Fragmented(dir);
  ASSERT_GT(Check(before).freeBlockBytes, 0u);
  ProfileContents contents;
  ASSERT_TRUE(ReadProfileContents(before, &contents).ok());

  const std::string file = dir.File("p.ini");
  WriteFile(file, before);
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  const ToolRun run = RunTool({"compact", file});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string after = ReadFile(file);
  EXPECT_EQ(run.out, "compacted " + file + ": " + std::to_string(before.size()) +
                         " bytes before, " + std::to_string(after.size()) + " after\n");
  EXPECT_LT(after.size(), before.size());
  const CheckReport report = Check(after);
  EXPECT_TRUE(report.sound());
  EXPECT_EQ(report.freeBlockBytes, 0u);
  EXPECT_EQ(report.descriptors, 0u);
  EXPECT_EQ(report.unownedBytes, 0u);
  ProfileContents back;
  ASSERT_TRUE(ReadProfileContents(after, &back).ok());
  EXPECT_EQ(back, contents);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_FALSE(std::filesystem::exists(file + ".compact"));
  EXPECT_FALSE(std::filesystem::exists(file + "-journal"));

  // Compacting again changes nothing.
  ASSERT_EQ(RunTool({"compact", file}).status, 0);
  EXPECT_EQ(ReadFile(file), after);
}

TEST(Compact, RefusesADamagedFileAndATakenTemporaryName) {
  TempDir dir;
  std::string damaged = Fragmented(dir);
  SetU32(&damaged, 12, GetU32(damaged, 12) + 1);  // freeBytes off by one
  const std::string file = dir.File("d.ini");
  WriteFile(file, damaged);
  ToolRun run = RunTool({"compact", file});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("prftool repair"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(file), damaged);

  const std::string sound = Fragmented(dir);
  WriteFile(file, sound);
  WriteFile(file + ".compact", "someone's file");
  run = RunTool({"compact", file});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("exists"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(file), sound);
  EXPECT_EQ(ReadFile(file + ".compact"), "someone's file");
}

}  // namespace

}  // namespace profkit
