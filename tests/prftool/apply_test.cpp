// prftool apply, run as a program: random batches against a plain model of the same edits
// (with dump --json read back and check run after every batch), a malformed batch that
// changes nothing, failing operations reported by line while the rest run, and the bytes
// compared with those the profile service writes when called directly.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "common/nls.h"
#include "dump_json.h"
#include "prftool/profile_contents.h"
#include "prftool/text_escape.h"
#include "profile/service/profile_service.h"
#include "run_tool.h"

namespace {

using namespace std::string_literals;

// The edits as the profile holds them: new applications and keys at the end of their
// chains, a replaced value keeps its key's place, a key's removal takes an application
// left without keys with it. Returns false for an edit that must fail (nothing to delete).
struct Model {
  ProfileContents contents;

  ProfileApp* App(const std::string& name) {
    for (ProfileApp& a : contents) {
      if (a.name == name) return &a;
    }
    return nullptr;
  }
  void Set(const std::string& app, const std::string& key, const std::string& value) {
    ProfileApp* a = App(app);
    if (a == nullptr) {
      contents.push_back({app, {}});
      a = &contents.back();
    }
    for (ProfileKey& k : a->keys) {
      if (k.name == key) {
        k.value = value;
        return;
      }
    }
    a->keys.push_back({key, value});
  }
  bool DeleteKey(const std::string& app, const std::string& key) {
    ProfileApp* a = App(app);
    if (a == nullptr) return false;
    for (size_t i = 0; i < a->keys.size(); ++i) {
      if (a->keys[i].name != key) continue;
      a->keys.erase(a->keys.begin() + static_cast<long>(i));
      if (a->keys.empty()) DeleteApp(app);
      return true;
    }
    return false;
  }
  bool DeleteApp(const std::string& app) {
    for (size_t i = 0; i < contents.size(); ++i) {
      if (contents[i].name == app) {
        contents.erase(contents.begin() + static_cast<long>(i));
        return true;
      }
    }
    return false;
  }
};

struct Generator {
  std::mt19937 rng;
  std::vector<std::string> apps, keys;

  explicit Generator(unsigned seed) : rng(seed) {
    // A few plain names and a few of arbitrary bytes (no NUL), so that escaping, JSON's
    // hex and text forms and the engine's byte-wise matching all get exercised.
    apps = {"Alpha", "alpha", "B\tb", "caf\xc3\xa9"};
    keys = {"k", "K", "key two", "\\x41"};
    for (int i = 0; i < 2; ++i) {
      apps.push_back(Bytes(1 + rng() % 20, false));
      keys.push_back(Bytes(1 + rng() % 20, false));
    }
  }
  std::string Bytes(size_t n, bool allowNul) {
    std::string s(n, 'x');
    for (char& c : s) {
      do c = static_cast<char>(rng());
      while (!allowNul && c == '\0');
    }
    return s;
  }
  size_t Length() {
    switch (rng() % 8) {
      case 0:
        return 0;
      case 1:
        return 200 + rng() % 600;  // outgrows earlier blocks
      default:
        return rng() % 24;
    }
  }
  std::string Text(size_t n) {
    std::string s(n, 'x');
    for (char& c : s) c = static_cast<char>(rng() % 3 == 0 ? 1 + rng() % 255 : 'a' + rng() % 26);
    return s;
  }
};

struct Batch {
  std::string text;
  std::vector<int> failingLines;
};

Batch MakeBatch(Generator& g, Model& model, int ops) {
  Batch b;
  int line = 0;
  for (int i = 0; i < ops; ++i) {
    if (g.rng() % 6 == 0) {
      b.text += g.rng() % 2 ? "\n" : "# comment\tstill a comment\n";
      ++line;
    }
    ++line;
    const std::string& app = g.apps[g.rng() % g.apps.size()];
    const std::string& key = g.keys[g.rng() % g.keys.size()];
    const std::string appField = CEscape(app), keyField = CEscape(key);
    switch (g.rng() % 10) {
      case 0:
      case 1:
      case 2:
      case 3: {
        const std::string text = g.Text(g.Length());
        b.text += "set\t" + appField + "\t" + keyField + "\t" + CEscape(text) + "\n";
        model.Set(app, key, text + '\0');
        break;
      }
      case 4:
      case 5:
      case 6: {
        const std::string bytes = g.Bytes(g.Length(), true);
        b.text += "data\t" + appField + "\t" + keyField + "\t" + HexEncode(bytes) + "\n";
        model.Set(app, key, bytes);
        break;
      }
      case 7:
      case 8:
        b.text += "delkey\t" + appField + "\t" + keyField + "\n";
        if (!model.DeleteKey(app, key)) b.failingLines.push_back(line);
        break;
      default:
        b.text += "delapp\t" + appField + "\n";
        if (!model.DeleteApp(app)) b.failingLines.push_back(line);
    }
  }
  return b;
}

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

TEST(Apply, EmptyBatchCreatesAnEmptyProfile) {
  TempDir dir;
  const std::string file = dir.File("p.ini");
  const ToolRun run = RunTool({"apply", file, "-"}, "# nothing\n\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(HexEncode(ReadFile(file)),
            "ffffffff000000001400000000000000"
            "00000000");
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

  InitNls(0, 0, &Service().nls);
  ASSERT_TRUE(ObtainRequestWorkArea());
  InitProfileService();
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
