// prftool apply, run as a program: random batches against a plain model of the same edits
// (with dump --json read back and check run after every batch), a malformed batch that
// changes nothing, failing operations reported by line while the rest run, and the bytes
// compared with those the profile service writes when called directly.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "access/profile_contents.h"
#include "access/text_escape.h"
#include "dump_json.h"
#include "random_batch.h"
#include "run_tool.h"
#include "tests/support/engine_inside.h"

namespace profkit {

namespace {

using namespace std::string_literals;

TEST(Apply, RandomBatchesMatchAModel) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    TempDir dir;
    const std::string file = dir.File("model.ini");
    Generator g(seed);
    Model model;
    for (int round = 0; round < 6; ++round) {
      const Batch batch = MakeBatch(g, model, 5 + g.rng() % 25);
      // Every other batch through standard input, the others through an OPS file.
      ToolRun run;
      if (round % 2 == 0) {
        run = RunTool({"apply", file}, batch.text);
      } else {
        const std::string ops = dir.File("ops.txt");
        WriteFile(ops, batch.text);
        run = RunTool({"apply", file, ops});
      }
      // The line numbers of the failures reported, in order.
      std::vector<int> reported;
      for (size_t start = 0; start < run.err.size();) {
        size_t end = run.err.find('\n', start);
        if (end == std::string::npos) end = run.err.size();
        const std::string line = run.err.substr(start, end - start);
        start = end + 1;
        if (line.rfind("line ", 0) == 0) reported.push_back(std::stoi(line.substr(5)));
      }
      EXPECT_EQ(reported, batch.failingLines) << "seed " << seed << " round " << round << "\n"
                                              << run.err;
      EXPECT_EQ(run.status, batch.failingLines.empty() ? 0 : 1) << run.err;

      const ToolRun dump = RunTool({"dump", file, "--json"});
      ASSERT_EQ(dump.status, 0) << dump.err;
      ASSERT_EQ(FromJson(dump.out), model.contents) << "seed " << seed << " round " << round;
      const ToolRun check = RunTool({"check", file});
      ASSERT_EQ(check.status, 0) << check.out;
      EXPECT_EQ(check.out.rfind("sound: ", 0), 0u) << check.out;
    }
  }
}

TEST(Apply, MalformedLineChangesNothing) {
  TempDir dir;
  const std::string file = dir.File("p.ini");
  ASSERT_EQ(RunTool({"apply", file}, "set\tA\tk\tv\n").status, 0);
  const std::string before = ReadFile(file);
  const std::string batch = "delapp\tA\nset\tB\tk\tv\ndata\tB\tk\t0g\nset\tC\tk\tv\n";
  ToolRun run = RunTool({"apply", file}, batch);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "prftool: standard input: line 3: field 4: not a hex digit: 'g'; nothing applied\n");
  EXPECT_EQ(ReadFile(file), before);

  // Nor is a missing profile created for a batch that does not parse.
  const std::string missing = dir.File("missing.ini");
  const std::string ops = dir.File("ops.txt");
  WriteFile(ops, "set\tA\tk\tv\nbogus\n");
  run = RunTool({"apply", missing, ops});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "prftool: " + ops +
                         ": line 2: unknown operation \"bogus\" (expected set, data, delkey or "
                         "delapp); nothing applied\n");
  EXPECT_FALSE(std::filesystem::exists(missing));
  // A value over 65535 bytes is a line that does not parse.
  WriteFile(ops, "data\tA\tk\t" + std::string(2 * 65536, 'a') + "\n");
  run = RunTool({"apply", missing, ops});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "prftool: " + ops +
                         ": line 1: value is 65536 bytes; a value holds at most 65535; nothing "
                         "applied\n");
  EXPECT_FALSE(std::filesystem::exists(missing));
  run = RunTool({"apply", missing, dir.File("no-ops.txt")});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "prftool: " + dir.File("no-ops.txt") + ": no such file\n");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(Apply, FailingOperationsAreReportedByLineAndTheRestRun) {
  TempDir dir;
  const std::string file = dir.File("p.ini");
  const std::string batch =
      "set\tA\tk\tone\n"
      "delkey\tA\tmissing\n"  // line 2: A has keys, but not this one
      "# comment\n"
      "delkey\tNoApp\tk\n"  // line 4: no such application
      "set\tB\tk\ttwo\n"
      "delapp\tNoApp\n"  // line 6
      "data\tA\tbin\t00ff\n";
  const ToolRun run = RunTool({"apply", file}, batch);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "line 2: delkey: no key \"missing\" in application \"A\"\n"
            "line 4: delkey: no key \"k\" in application \"NoApp\"\n"
            "line 6: delapp: no application \"NoApp\"\n"
            "prftool: " +
                file + ": 3 of 6 operations failed\n");
  EXPECT_EQ(RunTool({"dump", file}).out, "[A]\nk = \"one\"\nbin = 00ff\n[B]\nk = \"two\"\n");
}

TEST(Apply, BatchWithNoEditMadeCreatesNoFile) {
  // A mistyped path with an empty batch, or one whose every line fails, leaves nothing behind.
  TempDir dir;
  for (const std::string& batch : {std::string("# nothing\n\n"), std::string("delapp\tNone\n")}) {
    for (const bool atomic : {false, true}) {
      const std::string file = dir.File("p.ini");
      std::vector<std::string> args = {"apply", file, "-"};
      if (atomic) args.push_back("--atomic");
      const ToolRun run = RunTool(args, batch);
      EXPECT_FALSE(std::filesystem::exists(file)) << batch << run.err;
    }
  }
}

// The same edits through prftool and through the profile service called directly give
// the same file bytes.
TEST(Apply, WritesTheBytesTheServiceWrites) {
  TempDir dir;
  const std::string viaTool = dir.File("tool.ini");
  const std::string direct = dir.File("direct.ini");
  const std::string batch =
      "set\tApp\tKey\tfirst value\n"
      "set\tApp\tOther\tx\n"
      "data\tApp\tKey\t00\n"             // shorter: rewritten in place
      "set\tApp\tKey\ta longer value\n"  // longer: a new block, the old one freed
      "set\tSecond\tk\tv\n"
      "delkey\tApp\tOther\n"
      "set\tThird\tk\treuses freed space\n"
      "delapp\tSecond\n";
  ASSERT_EQ(RunTool({"apply", viaTool}, batch).status, 0);

  ASSERT_TRUE(StartProfileEngine());
  const uint32_t h = OpenProfile(0, direct.c_str());
  ASSERT_NE(h, 0u);
  EXPECT_EQ(WriteProfileString(h, "App", "Key", "first value"), 1u);
  EXPECT_EQ(WriteProfileString(h, "App", "Other", "x"), 1u);
  EXPECT_EQ(WriteProfileData(h, "App", "Key", "\0", 1), 1u);
  EXPECT_EQ(WriteProfileString(h, "App", "Key", "a longer value"), 1u);
  EXPECT_EQ(WriteProfileString(h, "Second", "k", "v"), 1u);
  EXPECT_EQ(WriteProfileData(h, "App", "Other", nullptr, 0), 1u);
  EXPECT_EQ(WriteProfileString(h, "Third", "k", "reuses freed space"), 1u);
  EXPECT_EQ(WriteProfileData(h, "Second", nullptr, nullptr, 0), 1u);
  EXPECT_EQ(CloseProfile(h), 1u);

  EXPECT_EQ(HexEncode(ReadFile(viaTool)), HexEncode(ReadFile(direct)));
}

}  // namespace

}  // namespace profkit
