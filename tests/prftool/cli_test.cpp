// End-to-end runs of build/bin/prftool: exit statuses, exact output lines, and the exact
// bytes of the files it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "../support/temp_dir.h"
#include "access/text_escape.h"
#include "host/host_file.h"
#include "newer_file.h"
#include "prftool/cli/command_line.h"
#include "prftool/views/dump_format.h"
#include "profile_image.h"
#include "run_tool.h"

namespace profkit {

namespace {

using namespace std::string_literals;

std::string Hex(const std::string& bytes) {
  return HexEncode(bytes);
}

TEST(Cli, HelpTexts) {
  ToolRun run = RunTool({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("usage: prftool SUBCOMMAND FILE [ARGUMENTS]\n", 0), 0u);
  EXPECT_EQ(run.err, "");
  for (const char* sub : {"dump", "check", "get", "set", "delete", "apply", "help"}) {
    run = RunTool({"help", sub});
    EXPECT_EQ(run.status, 0) << sub;
    EXPECT_EQ(run.out.rfind("usage: prftool "s + sub, 0), 0u) << sub;
    EXPECT_NE(run.out.find("Exit status:"), std::string::npos) << sub;
    const ToolRun same = RunTool({sub, "--help"});
    EXPECT_EQ(same.status, 0) << sub;
    EXPECT_EQ(same.out, run.out) << sub;
  }
}

TEST(Cli, BadCommandLinesExitTwoWithOneLine) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"frob"}, "prftool: no such subcommand: frob (see: prftool help)\n"},
      {{"help", "frob"}, "prftool: no such subcommand: frob (see: prftool help)\n"},
      {{"dump"}, "prftool: dump: wrong number of arguments (see: prftool help dump)\n"},
      {{"dump", "a", "b", "c", "d"},
       "prftool: dump: wrong number of arguments (see: prftool help dump)\n"},
      {{"dump", "f", "--hex"}, "prftool: dump: unknown option --hex (see: prftool help dump)\n"},
      {{"get", "f", "A", "K", "--ops"},
       "prftool: get: unknown option --ops (see: prftool help get)\n"},
      {{"set", "f", "A", "K"}, "prftool: set: wrong number of arguments (see: prftool help set)\n"},
      {{"delete", "f"}, "prftool: delete: wrong number of arguments (see: prftool help delete)\n"},
      // A short option the subcommand does not take, where it cannot be a positional.
      {{"apply", "-n", "f", "ops"},
       "prftool: apply: unknown option -n (see: prftool help apply)\n"},
      {{"list", "f", "-x", "A"}, "prftool: list: unknown option -x (see: prftool help list)\n"},
      {{"set", "f", "A", "K", "--hex", "abc"}, "prftool: set: --hex: odd number of hex digits\n"},
      {{"set", "f", "", "K", "v"}, "prftool: set: application name is empty\n"},
      {{"get", "f", "A", std::string(144, 'k')},
       "prftool: get: key name is 144 bytes; a name holds at most 143\n"},
      {{"set", "f", "A", "K", std::string(65535, 'v')},
       "prftool: set: value is 65536 bytes with its NUL; a value holds at most 65535\n"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    for (std::string& a : args) {
      if (a == "f") a = dir.File("f.ini");
    }
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 2) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path)) << "a refused command created a file";
  const ToolRun bare = RunTool({});
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.err.rfind("usage: prftool", 0), 0u);
}

TEST(Cli, SetCreatesTheFileWithTheEnginesBytes) {
  TempDir dir;
  const std::string file = dir.File("new.ini");
  const ToolRun run = RunTool({"set", file, "App", "Key", "abc"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  // Header; application record at 20 with its name at 40; key record at 44 with its name
  // at 68 and the value (text and NUL) at 72; fileEnd 76.
  EXPECT_EQ(Hex(ReadFile(file)),
            "ffffffff"
            "14000000"
            "4c000000"
            "00000000"
            "00000000"
            "00000000"
            "2c000000"
            "00000000"
            "0400"
            "0400"
            "28000000"
            "41707000"
            "00000000"
            "00000000"
            "0400"
            "0400"
            "44000000"
            "0400"
            "0400"
            "48000000"
            "4b657900"
            "61626300");
}

TEST(Cli, GetPrintsTheValue) {
  TempDir dir;
  const std::string file = dir.File("p.ini");
  WriteFile(file, BuildImage({{"App",
                               {{"Text", "hello world\0"s},
                                {"Raw", "\x00\x01\xff"s},
                                {"Bare", "no nul"s},
                                {"Empty", ""s}}}})
                      .bytes);
  const struct {
    std::string key;
    bool hex;
    std::string out;
  } cases[] = {
      {"Text", false, "hello world"},  {"Text", true, "68656c6c6f20776f726c6400\n"},
      {"Raw", false, "\x00\x01\xff"s}, {"Raw", true, "0001ff\n"},
      {"Bare", false, "no nul"},       {"Empty", false, ""},
      {"Empty", true, "\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"get", file, "App", c.key};
    if (c.hex) args.push_back("--hex");
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 0) << c.key;
    EXPECT_EQ(run.out, c.out) << c.key;
    EXPECT_EQ(run.err, "");
  }
  ToolRun run = RunTool({"get", file, "App", "Nope"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "prftool: " + file + ": no key \"Nope\" in application \"App\"\n");
  run = RunTool({"get", file, "Other", "Text"});
  EXPECT_EQ(run.status, 1);

  const std::string missing = dir.File("missing.ini");
  run = RunTool({"get", missing, "App", "Text"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "prftool: " + missing + ": no such file\n");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(Cli, DumpTextAndJson) {
  TempDir dir;
  const std::string file = dir.File("p.ini");
  WriteFile(file, BuildImage({{"App", {{"Text", "say \"hi\"\0"s}, {"Raw", "\x00\xff"s}}},
                              {"Other", {{"k", "v"s}}}})
                      .bytes);
  ToolRun run = RunTool({"dump", file});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "[App]\n"
            "Text = \"say \\\"hi\\\"\"\n"
            "Raw = 00ff\n"
            "[Other]\n"
            "k = \"v\" (no NUL)\n");
  run = RunTool({"dump", file, "--json"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\"format\": \"prftool-dump\""), std::string::npos);
  EXPECT_NE(run.out.find("\"hex\": \"00ff\""), std::string::npos);

  const std::string empty = dir.File("empty.ini");
  WriteFile(empty, BuildImage({}).bytes);
  run = RunTool({"dump", empty});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
}

// dump FILE APP [KEY]: the whole dump's lines of the first application of that name (and
// of its first key of that name) as the engine finds them; nothing there is status 1 with
// get's line and no output, in both forms.
TEST(Cli, DumpOfOneApplicationOrKey) {
  TempDir dir;
  const std::string file = dir.File("p.ini");
  const ProfileContents contents = {
      {"App", {{"Text", "one\0"s}, {"Raw", "\x00\xff"s}, {"Text", "two\0"s}}},
      {"Other", {{"k", "v\0"s}}},
      {"App", {{"Late", "x\0"s}}}};  // a second "App", which the engine never finds
  WriteFile(file, BuildImage(contents).bytes);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"App"}, 0, "[App]\nText = \"one\"\nRaw = 00ff\nText = \"two\"\n", ""},
      {{"Other"}, 0, "[Other]\nk = \"v\"\n", ""},
      {{"App", "Raw"}, 0, "[App]\nRaw = 00ff\n", ""},
      {{"App", "Text"}, 0, "[App]\nText = \"one\"\n", ""},
      {{"App", "Late"}, 1, "", "no key \"Late\" in application \"App\""},
      {{"app"}, 1, "", "no application \"app\""},
      {{"Other", "K"}, 1, "", "no key \"K\" in application \"Other\""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"dump", file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolRun run = RunTool(args);
    const std::string what = c.args.size() == 1 ? c.args[0] : c.args[0] + "/" + c.args[1];
    EXPECT_EQ(run.status, c.status) << what;
    EXPECT_EQ(run.out, c.out) << what;
    EXPECT_EQ(run.err, c.err.empty() ? "" : "prftool: " + file + ": " + c.err + "\n") << what;
    args.push_back("--json");
    run = RunTool(args);
    EXPECT_EQ(run.status, c.status) << what;
    if (c.status != 0) {
      EXPECT_EQ(run.out, "") << what;
      continue;
    }
    // The JSON document of just what the text form shows.
    ProfileApp app{c.args[0], {}};
    for (const ProfileKey& k : contents[c.args[0] == "App" ? 0 : 1].keys) {
      if (c.args.size() == 1 || (k.name == c.args[1] && app.keys.empty())) app.keys.push_back(k);
    }
    ASSERT_EQ(FormatDumpText({app}), c.out) << what;
    EXPECT_EQ(run.out, FormatDumpJson({app})) << what;
  }
  // A damaged file is refused as by the whole dump.
  std::string bytes = ReadFile(file);
  SetU32(&bytes, 4, 3);
  WriteFile(file, bytes);
  const ToolRun run = RunTool({"dump", file, "Other"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
}

// A profile whose dump takes many output pieces comes out exactly as the contents formatted
// in one go, in both forms.
TEST(Cli, LargeDumpIsWrittenWholeInPieces) {
  TempDir dir;
  ProfileContents contents;
  for (int a = 0; a < 40; ++a) {
    ProfileApp app{"App" + std::to_string(a), {}};
    for (int k = 0; k < 60; ++k) {
      app.keys.push_back(
          {"Key" + std::to_string(k), k % 3 == 0 ? std::string(300 + k, static_cast<char>(a + k))
                                                 : "value " + std::string(200, 'v') + "\0"s});
    }
    contents.push_back(app);
  }
  const std::string file = dir.File("big.ini");
  WriteFile(file, BuildImage(contents).bytes);
  ToolRun run = RunTool({"dump", file});
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_GT(run.out.size(), 4 * 65536u);
  EXPECT_TRUE(run.out == FormatDumpText(contents));
  run = RunTool({"dump", file, "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out == FormatDumpJson(contents));
}

// get reads only the path to its key: damage elsewhere does not stop it, and a name on the
// way that cannot be read is passed with one line saying the file has problems.
TEST(Cli, GetIsStoppedOnlyByDamageOnItsPath) {
  TempDir dir;
  const ProfileImage base =
      BuildImage({{"A", {{"k", "v\0"s}}}, {"B", {{"k", "w\0"s}}}, {"C", {{"k", "x\0"s}}}});
  const uint32_t a = base.layout.apps[0], b = base.layout.apps[1], c = base.layout.apps[2];
  const std::string file = dir.File("p.ini");

  std::string loop = base.bytes;
  SetU32(&loop, c, b);  // C -> B -> C ...
  WriteFile(file, loop);
  ToolRun run = RunTool({"get", file, "A", "k"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "v");
  EXPECT_EQ(run.err, "");
  run = RunTool({"dump", file});  // dump crosses everything
  EXPECT_EQ(run.status, 2);
  // So does a lookup of an absent application; it meets C again after B.
  run = RunTool({"get", file, "Z", "k"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "prftool: " + file + ": not a readable profile: application chain loops " +
                         "back to " + std::to_string(c) + " (offset " + std::to_string(b) +
                         "; prftool check says more)\n");

  std::string badName = base.bytes;
  const uint32_t name = GetU32(badName, a + 16);
  badName[name + 1] = 'x';  // "A" loses its NUL
  WriteFile(file, badName);
  run = RunTool({"get", file, "B", "k"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "w");
  EXPECT_EQ(run.err, "prftool: " + file +
                         ": the file has problems: application name does not end in NUL (offset " +
                         std::to_string(name) + "; prftool check says more)\n");
}

TEST(Cli, OutputThatCannotBeWrittenIsAnError) {
  TempDir dir;
  const std::string file = dir.File("p.ini");
  ASSERT_EQ(RunTool({"set", file, "App", "Key", "value"}).status, 0);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"dump", file},
                                               {"dump", file, "--json"},
                                               {"get", file, "App", "Key"},
                                               {"check", file},
                                               {"--help"}}) {
    const ToolRun run = RunTool(args, "", "/dev/full");
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.err, "prftool: standard output: write failed\n") << args[0];
  }
  // An edit prints nothing, so a full standard output does not concern it.
  const ToolRun run = RunTool({"set", file, "App", "Key", "other"}, "", "/dev/full");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(RunTool({"get", file, "App", "Key"}).out, "other");
}

TEST(Cli, AFileNameWithALineEndStillGivesOneErrorLine) {
  TempDir dir;
  const std::string name = dir.File("two\nlines\x7f.ini");
  const std::string shown = dir.File("two\\x0alines\\x7f.ini");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"get", name, "A", "k"}, {"check", name}, {"delete", name, "A"}}) {
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.err, "prftool: " + shown + ": no such file\n") << args[0];
  }
}

TEST(Cli, DumpOfADamagedFileExitsTwo) {
  TempDir dir;
  ProfileImage image = BuildImage({{"A", {{"k", "v"s}}}, {"B", {{"k", "v"s}}}});
  SetU32(&image.bytes, image.layout.apps[1], image.layout.apps[0]);  // B -> A -> B ...
  const std::string file = dir.File("loop.ini");
  WriteFile(file, image.bytes);
  const ToolRun run = RunTool({"dump", file});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "prftool: " + file +
                         ": not a readable profile: application chain loops back to " +
                         std::to_string(image.layout.apps[0]) + " (offset " +
                         std::to_string(image.layout.apps[1]) + "; prftool check says more)\n");
}

// A file whose chains reach nothing is no empty profile when it holds more: dump says why
// and prints nothing. A profile emptied by deletes still dumps as empty.
TEST(Cli, DumpOfAFileWhoseHeaderLostItsLinkExitsTwo) {
  TempDir dir;
  const ProfileImage image = BuildImage({{"A", {{"k", "v"s}}}, {"B", {{"k", "v"s}}}});
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;  // "": an empty profile, exit 0
  };
  std::string zeroedHeader = image.bytes;
  std::fill_n(zeroedHeader.begin(), 20, '\0');
  std::string zeroedLink = image.bytes;
  SetU32(&zeroedLink, 4, 0);
  const std::vector<Case> cases = {
      {"zeroed header", zeroedHeader,
       "no application is reached, and signature is not 0xFFFFFFFF (offset 0; prftool check "
       "says more)"},
      {"only zeros", std::string(image.bytes.size(), '\0'),
       "no application is reached, and signature is not 0xFFFFFFFF (offset 0; prftool check "
       "says more)"},
      {"zeroed first application link", zeroedLink,
       "no application is reached, yet " + std::to_string(image.bytes.size() - 20) +
           " bytes after the header belong to nothing (prftool check says more)"},
      {"empty profile", BuildImage({}).bytes, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File(std::string(c.name) + ".ini");
    WriteFile(file, c.bytes);
    for (const bool json : {false, true}) {
      const ToolRun run = json ? RunTool({"dump", file, "--json"}) : RunTool({"dump", file});
      if (c.reason.empty()) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        continue;
      }
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "prftool: " + file + ": not a readable profile: " + c.reason + "\n");
    }
  }
}

TEST(Cli, DeleteKeysAndApplications) {
  TempDir dir;
  const std::string file = dir.File("p.ini");
  ASSERT_EQ(
      RunTool({"apply", file}, "set\tA\tk1\tone\nset\tA\tk2\ttwo\nset\tB\tk\tx\nset\tC\tk\ty\n")
          .status,
      0);
  ToolRun run = RunTool({"delete", file, "A", "k1"});
  EXPECT_EQ(run.status, 0) << run.err;
  run = RunTool({"delete", file, "B"});
  EXPECT_EQ(run.status, 0) << run.err;
  run = RunTool({"delete", file, "C", "k"});  // its last key: the application goes too
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(RunTool({"dump", file}).out, "[A]\nk2 = \"two\"\n");

  const std::string before = ReadFile(file);
  run = RunTool({"delete", file, "A", "k1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "prftool: " + file + ": delkey: no key \"k1\" in application \"A\"\n");
  run = RunTool({"delete", file, "B", "k"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "prftool: " + file + ": delkey: no key \"k\" in application \"B\"\n");
  run = RunTool({"delete", file, "B"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "prftool: " + file + ": delapp: no application \"B\"\n");
  EXPECT_EQ(ReadFile(file), before);

  const std::string missing = dir.File("missing.ini");
  run = RunTool({"delete", missing, "A"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "prftool: " + missing + ": no such file\n");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// Deleting an application of a profile whose application names need more bytes than a
// 16-bit size or list holds: 455 names of 143 characters and one of 14 need exactly 65536
// bytes with the list's final NUL, 460 of 143 need 66241. Both by delete and by apply.
TEST(Cli, DeleteAnApplicationAmongMoreNamesThanSixteenBitsHold) {
  struct Case {
    const char* what;
    uint32_t names;     // of 143 characters
    uint32_t lastName;  // one more of this many characters; 0: none
  } const cases[] = {{"65536 bytes", 455, 14}, {"66241 bytes", 460, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string file = dir.File("many.ini");
    std::vector<std::string> names;
    std::string batch;
    for (uint32_t i = 0; i < c.names + (c.lastName != 0 ? 1 : 0); ++i) {
      std::string name(i < c.names ? 143 : c.lastName, 'a');
      const std::string tag = std::to_string(i);
      name.replace(0, tag.size(), tag);
      names.push_back(name);
      batch += "set\t" + name + "\tk\tv\n";
    }
    ASSERT_EQ(RunTool({"apply", file}, batch).status, 0);

    ToolRun run = RunTool({"delete", file, names[7]});
    EXPECT_EQ(run.status, 0) << run.err;
    run = RunTool({"delete", file, names.back()});
    EXPECT_EQ(run.status, 0) << run.err;
    run = RunTool({"apply", file}, "delapp\t" + names[300] + "\ndelapp\t" + names[7] + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "line 2: delapp: no application \"" + names[7] + "\"\nprftool: " + file +
                           ": 1 of 2 operations failed\n");

    // In one unit: an application made by the batch itself is there for its delapp.
    run = RunTool({"apply", "--atomic", file},
                  "set\tNew\tk\tv\ndelapp\tNew\ndelapp\t" + names[200] + "\n");
    EXPECT_EQ(run.status, 0) << run.err;

    const std::string dump = RunTool({"dump", file}).out;
    for (size_t i = 0; i < names.size(); ++i) {
      const bool gone = i == 7 || i == 200 || i == 300 || i + 1 == names.size();
      EXPECT_EQ(dump.find("[" + names[i] + "]\n") == std::string::npos, gone) << i;
    }
    EXPECT_EQ(dump.find("[New]"), std::string::npos);
    EXPECT_EQ(RunTool({"check", file}).status, 0);
  }
}

TEST(Cli, EditsRefuseADamagedFile) {
  TempDir dir;
  ProfileImage image = BuildImage({{"A", {{"k", "v\0"s}}}});
  SetU32(&image.bytes, 12, 99);  // freeBytes with no free list
  const std::string file = dir.File("bad.ini");
  WriteFile(file, image.bytes);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"set", file, "A", "k", "w"},
                                               {"delete", file, "A"},
                                               {"apply", file}}) {
    const ToolRun run = RunTool(args, "delapp\tA\n");
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.err,
              "prftool: " + file +
                  ": damaged profile, not edited (1 problem, first offset 12: freeBytes 99 "
                  "differs from the sum of the free blocks 0; see prftool check)\n")
        << args[0];
  }
  EXPECT_EQ(ReadFile(file), image.bytes);
}

TEST(Cli, SetTakesTextLiterallyAndHexAsBytes) {
  TempDir dir;
  const std::string file = dir.File("p.ini");
  ASSERT_EQ(RunTool({"set", file, "A\\t", "-k", "a\\x41\tb"}).status, 0);
  ASSERT_EQ(RunTool({"set", file, "A\\t", "raw", "--hex", "00FF"}).status, 0);
  ASSERT_EQ(RunTool({"set", file, "A\\t", "--", "--hex"}).status, 2);  // three positionals
  ASSERT_EQ(RunTool({"set", file, "A\\t", "empty", "--hex", ""}).status, 0);
  ASSERT_EQ(RunTool({"set", file, "A\\t", "-k", "replaced"}).status, 0);
  EXPECT_EQ(RunTool({"dump", file}).out,
            "[A\\\\t]\n"
            "-k = \"replaced\"\n"
            "raw = 00ff\n"
            "empty = \"\" (no NUL)\n");
  const std::string most(65534, 't');
  ToolRun run = RunTool({"set", file, "A", "long", most});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(RunTool({"get", file, "A", "long"}).out, most);
}

}  // namespace

namespace {

TEST(Cli, EditsSayWhyAFileCannotBeOpened) {
  TempDir dir;
  const std::string held = dir.File("held.ini");
  ASSERT_EQ(RunTool({"set", held, "A", "k", "v"}).status, 0);
  const std::string before = ReadFile(held);
  // Another program holds the profile open with deny-write, as the engine does.
  HostOpenOptions options;
  options.access = HostAccess::kReadWrite;
  options.action = HostOpenAction::kOpenExisting;
  options.denyWrite = true;
  const HostOpenResult lock = HostOpen(held.c_str(), options);
  ASSERT_EQ(lock.error, HOST_OK);
  // The holder is this test (its name as the system keeps it, 15 bytes).
  const std::string inUse = "in use by another program (prftool_cli_tes, process " +
                            std::to_string(::getpid()) + "); try again once it is done";
  const std::string nodir = dir.File("nodir/p.ini");
  const std::string shortFile = dir.File("short.ini");
  WriteFile(shortFile, "\xff\xff\xff\xff");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"set", held, "A", "k", "w"}, held + ": cannot be opened: " + inUse},
      {{"delete", held, "A"}, held + ": cannot be opened: " + inUse},
      {{"set", dir.path.string(), "A", "k", "w"}, dir.path.string() + ": is a directory"},
      {{"set", nodir, "A", "k", "w"}, nodir + ": cannot be created"},
      {{"set", shortFile, "A", "k", "w"},
       shortFile + ": not a profile: 4 bytes, shorter than the 20-byte header"},
      {{"apply", shortFile},
       shortFile + ": not a profile: 4 bytes, shorter than the 20-byte header"},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunTool(c.args, "");
    EXPECT_EQ(run.status, 2) << c.err;
    EXPECT_EQ(run.err, "prftool: " + c.err + "\n");
  }
  // Reading needs no lock: dump and get still work while the file is held.
  EXPECT_EQ(RunTool({"get", held, "A", "k"}).out, "v");
  HostClose(lock.handle);
  EXPECT_EQ(ReadFile(held), before);
  EXPECT_EQ(ReadFile(shortFile), "\xff\xff\xff\xff");
}

}  // namespace

namespace {

// A file in the newer record-tagged format is read by the readers as prfdown would convert
// it, in memory, with one line saying so; the edits refuse it, since converting the file
// is prfdown's; none of them changes it.
TEST(Cli, ANewerFormatFileIsReadAsConvertedAndLeftAlone) {
  TempDir dir;
  const ProfileContents contents = {{"A", {{"k", "v\0"s}, {"Bin", "\x01\x02"s}}}};
  const std::string path = dir.File("newer.ini");
  const std::string newer = NewerFileOf(contents);
  WriteFile(path, newer);
  const std::string classic = dir.File("classic.ini");
  ASSERT_EQ(RunTool({"apply", classic}, "set\tA\tk\tv\ndata\tA\tBin\t0102\n").status, 0);
  const std::string notice = "prftool: " + path +
                             ": a newer-format profile, read as prfdown would convert it (in "
                             "memory; the file is not changed)\n";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"dump", "F"},
                                             {"dump", "F", "--json"},
                                             {"dump", "F", "A", "k"},
                                             {"list", "F"},
                                             {"list", "F", "A"},
                                             {"export", "F", "--ops"}}) {
    SCOPED_TRACE(args[0]);
    std::vector<std::string> onNewer = args, onClassic = args;
    onNewer[1] = path;
    onClassic[1] = classic;
    const ToolRun run = RunTool(onNewer);
    const ToolRun same = RunTool(onClassic);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, same.out);
    EXPECT_EQ(run.err.substr(0, notice.size()), notice);
  }
  EXPECT_EQ(RunTool({"get", path, "A", "k"}).out, "v");
  ASSERT_EQ(RunTool({"set", classic, "A", "k", "w"}).status, 0);
  const ToolRun diff = RunTool({"diff", classic, path});
  EXPECT_EQ(diff.status, 1);
  EXPECT_EQ(diff.out, "~ [A] k = \"w\" -> \"v\"\n");
  EXPECT_EQ(diff.err, notice);
  const ToolRun bytes = RunTool({"diff", classic, path, "--bytes"});
  EXPECT_EQ(bytes.status, 2);
  EXPECT_EQ(bytes.err, notice + "prftool: " + path +
                           ": --bytes compares classic files, and this one is in the newer "
                           "format\n");
  const std::string reason =
      "prftool: " + path +
      ": in the newer record-tagged format, not the classic one; convert it with prfdown "
      "first\n";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"set", path, "A", "k", "v"}, {"delete", path, "A"}, {"apply", path, "-"}}) {
    const ToolRun run = RunTool(args, "set\tA\tk\tv\n");
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_EQ(run.err, reason) << args[0];
  }
  // A damaged one says where, and that it is in the newer format.
  const std::string damaged = dir.File("damaged.ini");
  WriteFile(damaged, newer.substr(0, 20));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"dump", damaged}, {"get", damaged, "A", "k"}, {"list", damaged}}) {
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.err, "prftool: " + damaged +
                           ": damaged newer-format file: record at 4 runs past the end\n")
        << args[0];
  }
  EXPECT_EQ(ReadFile(path), newer);
}

}  // namespace

namespace {

TEST(Cli, FilesBeyondTheImageLimitWork) {
  // Two values of 60000 bytes put the second one past the first 65535 bytes of the file,
  // which the engine keeps in memory; reading and checking must not care.
  TempDir dir;
  const std::string file = dir.File("big.ini");
  const std::string first(60000, 'a'), second(60000, 'b');
  ASSERT_EQ(RunTool({"apply", file}, "set\tA\tfirst\t" + first + "\nset\tB\tsecond\t" + second +
                                         "\nset\tA\tfirst\tshort\n")
                .status,
            0);
  EXPECT_GT(ReadFile(file).size(), 120000u);
  EXPECT_EQ(RunTool({"get", file, "B", "second"}).out, second);
  EXPECT_EQ(RunTool({"get", file, "A", "first"}).out, "short");
  const ToolRun check = RunTool({"check", file});
  EXPECT_EQ(check.status, 0) << check.out;
  ASSERT_EQ(RunTool({"delete", file, "B"}).status, 0);
  EXPECT_EQ(RunTool({"dump", file}).out, "[A]\nfirst = \"short\"\n");
  EXPECT_EQ(RunTool({"check", file}).status, 0);
}

}  // namespace

namespace {

// "-" as FILE: dump, check and get read the profile from standard input; errors name it
// "standard input". The edits take no "-": it is a file name there.
TEST(Cli, DashReadsTheProfileFromStandardInput) {
  TempDir dir;
  const std::string file = dir.File("p.ini");
  ASSERT_EQ(RunTool({"set", file, "App", "Key", "value"}).status, 0);
  const std::string bytes = ReadFile(file);
  const struct {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;  // "<same>": the output of the same command on the file
    std::string err;
  } cases[] = {
      {{"dump", "-"}, bytes, 0, "<same>", ""},
      {{"dump", "-", "--json"}, bytes, 0, "<same>", ""},
      {{"check", "-"}, bytes, 0, "<same>", ""},
      {{"get", "-", "App", "Key"}, bytes, 0, "value", ""},
      {{"get", "-", "App", "None"},
       bytes,
       1,
       "",
       "prftool: standard input: no key \"None\" in application \"App\"\n"},
      {{"check", "-"},
       "short",
       2,
       "",
       "prftool: standard input: not a profile: 5 bytes, shorter than the 20-byte header\n"},
      {{"dump", "-"},
       "\xDD\xCC\xBB\xAA",
       0,
       "",
       "prftool: standard input: a newer-format profile, read as prfdown would convert it (in "
       "memory; the file is not changed)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.input.substr(0, 5));
    const ToolRun run = RunTool(c.args, c.input);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    if (c.out == "<same>") {
      std::vector<std::string> onFile = c.args;
      onFile[1] = file;
      EXPECT_EQ(run.out, RunTool(onFile).out);
      EXPECT_FALSE(run.out.empty());
    } else {
      EXPECT_EQ(run.out, c.out);
    }
  }
  EXPECT_EQ(ReadFile(file), bytes);
}

// get writes a raw value as it is to a pipe or a file, and with a line end after it on a
// terminal (unless it ends with one).
TEST(Cli, GetEndsARawValueWithALineEndOnlyOnATerminal) {
  TempDir dir;
  const std::string file = dir.File("p.ini");
  ASSERT_EQ(RunTool({"set", file, "App", "Text", "value"}).status, 0);
  ASSERT_EQ(RunTool({"set", file, "App", "Line", "line\n"}).status, 0);
  const struct {
    const char* key;
    bool terminal;
    const char* out;
  } cases[] = {
      {"Text", false, "value"},
      {"Text", true, "value\n"},
      {"Line", false, "line\n"},
      {"Line", true, "line\n"},
  };
  for (const auto& c : cases) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunPrftool({"get", file, "App", c.key}, ToolIo{&in, &out, &err, c.terminal}), 0);
    EXPECT_EQ(out.str(), c.out) << c.key << " " << c.terminal;
    EXPECT_EQ(err.str(), "");
  }
  EXPECT_EQ(RunTool({"get", file, "App", "Text"}).out, "value");  // the program's pipe
}

// A file this user may not write: set, delete and apply refuse it with status 2 and
// "permission denied" before the engine tries a write, and the file is unchanged. Made
// read-only by its mode, or, for root, whom the mode does not stop, by the immutable
// attribute.
TEST(Cli, FileThatMayNotBeWrittenIsStatusTwoPermissionDenied) {
  TempDir dir;
  const std::string file = dir.File("p.ini");
  ASSERT_EQ(RunTool({"set", file, "App", "Key", "value"}).status, 0);
  const std::string bytes = ReadFile(file);
  ::chmod(file.c_str(), 0444);
  bool immutable = false;
  if (::access(file.c_str(), W_OK) == 0) {
    immutable = std::system(("chattr +i '" + file + "' 2>/dev/null").c_str()) == 0;
    if (!immutable || ::access(file.c_str(), W_OK) == 0) {
      ::chmod(file.c_str(), 0644);
      if (immutable) {
        EXPECT_EQ(std::system(("chattr -i '" + file + "'").c_str()), 0);
      }
      GTEST_SKIP() << "cannot make a file this process may not write";
    }
  }
  const std::string ops = dir.File("ops.txt");
  WriteFile(ops, "set\tApp\tKey\tother\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"set", file, "A", "k", "v"},
                                               {"delete", file, "App"},
                                               {"apply", file, ops}}) {
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.err, "prftool: " + file + ": cannot be opened for writing: permission denied\n")
        << args[0];
    EXPECT_EQ(run.out, "");
  }
  // Reading it is fine.
  EXPECT_EQ(RunTool({"get", file, "App", "Key"}).out, "value");
  if (immutable) {
    EXPECT_EQ(std::system(("chattr -i '" + file + "'").c_str()), 0);
  }
  ::chmod(file.c_str(), 0644);
  EXPECT_EQ(ReadFile(file), bytes);
}

TEST(Cli, VersionAlone) {
  const ToolRun run = RunTool({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "prftool (profkit) 0.2.0\nwrites the classic profile format\n");
  EXPECT_EQ(run.err, "");
}

}  // namespace

}  // namespace profkit
