// --encoding and --escaped end to end: national names and values typed as UTF-8, stored as
// the code page's bytes, and shown back as UTF-8 by every reader; a byte the page does not
// map shown as an escape and restored byte for byte; a character the page lacks refused.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "run_tool.h"

namespace profkit {

namespace {

using namespace std::string_literals;

struct PageCase {
  std::string page;
  std::string app, key, text;    // as typed, UTF-8
  std::string appHex, valueHex;  // as stored in the page
};

// 0x9D is "Ø" in 850 and "¥" in 437; 0x81 is "ü" in both, 0xE1 "ß".
const PageCase kPages[] = {
    {"850", "Büro", "Drucker", "Jürgen Ø Straße", "4281726f", "4a817267656e209d2053747261e16500"},
    {"437", "Größe", "Maß", "½ α ¥", "477294e165", "ab20e0209d00"},
};

TEST(Encoding, NamesAndValuesRoundTripThroughEveryCommand) {
  for (const PageCase& c : kPages) {
    SCOPED_TRACE("code page " + c.page);
    TempDir dir;
    const std::string file = dir.File("cp.ini");
    const std::vector<std::string> enc = {"--encoding", c.page};
    const auto with = [&](std::vector<std::string> args) {
      args.insert(args.end(), enc.begin(), enc.end());
      return RunTool(args);
    };
    ASSERT_EQ(with({"set", file, c.app, c.key, c.text}).status, 0);
    // Stored as the page's bytes, whatever the terminal typed.
    EXPECT_EQ(with({"get", file, c.app, c.key, "--hex"}).out, c.valueHex + "\n");
    EXPECT_NE(RunTool({"dump", file, "--json"}).out.find("\"nameHex\": \"" + c.appHex + "\""),
              std::string::npos);
    // Shown back as UTF-8 by the readers.
    EXPECT_EQ(with({"dump", file}).out, "[" + c.app + "]\n" + c.key + " = \"" + c.text + "\"\n");
    EXPECT_EQ(with({"get", file, c.app, c.key}).out, c.text);
    EXPECT_EQ(with({"list", file}).out, c.app + "\n");
    EXPECT_EQ(with({"list", file, c.app}).out, c.key + "\n");
    const ToolRun json = with({"dump", file, "--json"});
    EXPECT_NE(json.out.find("\"name\": \"" + c.app + "\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"text\": \"" + c.text + "\""), std::string::npos) << json.out;
    // export --ops and apply, dump --json and load: the same bytes again.
    const ToolRun ops = with({"export", file, "--ops"});
    EXPECT_EQ(ops.out, "set\t" + c.app + "\t" + c.key + "\t" + c.text + "\n");
    const std::string applied = dir.File("applied.ini");
    EXPECT_EQ(RunTool({"apply", "--encoding", c.page, applied}, ops.out).status, 0);
    EXPECT_EQ(ReadFile(applied), ReadFile(file));
    const std::string loaded = dir.File("loaded.ini");
    EXPECT_EQ(RunTool({"load", loaded, "--encoding", c.page}, json.out).status, 0);
    EXPECT_EQ(ReadFile(loaded), ReadFile(file));
    // diff names the change in the page's characters.
    ASSERT_EQ(with({"set", applied, c.app, c.key, c.key}).status, 0);
    EXPECT_EQ(with({"diff", file, applied}).out,
              "~ [" + c.app + "] " + c.key + " = \"" + c.text + "\" -> \"" + c.key + "\"\n");
    // delete takes the name as typed.
    EXPECT_EQ(with({"delete", applied, c.app, c.key}).status, 0);
    EXPECT_EQ(RunTool({"list", applied}).out, "");
  }
}

// Without --encoding nothing changes, whatever ZEL_CODEPAGE says: bytes as stored.
TEST(Encoding, OffByDefaultEvenWithTheHostCodePageSet) {
  TempDir dir;
  const std::string file = dir.File("cp.ini");
  ASSERT_EQ(RunTool({"set", file, "B\x81ro", "Name", "J\x81rgen"}).status, 0);
  ::setenv("ZEL_CODEPAGE", "850", 1);
  const ToolRun dump = RunTool({"dump", file});
  const ToolRun get = RunTool({"get", file, "B\x81ro", "Name"});
  const ToolRun host = RunTool({"get", file, "Büro", "Name", "--encoding", "host"});
  ::unsetenv("ZEL_CODEPAGE");
  EXPECT_EQ(dump.out, "[B\\x81ro]\nName = 4a817267656e00\n");
  EXPECT_EQ(get.out, "J\x81rgen");
  EXPECT_EQ(host.out, "Jürgen");
}

// A byte the page maps to nothing (0x81 in 1252) is shown as \x81, and typed back with
// --escaped it names the same bytes: nothing is lost either way.
TEST(Encoding, UnmappableBytesAreEscapedAndRestoredByteForByte) {
  TempDir dir;
  const std::string file = dir.File("cp.ini");
  ASSERT_EQ(RunTool({"set", file, "B\x81ro", "K\xe9y", "J\x81rgen \xe9t\xe9"}).status, 0);
  const std::vector<std::string> enc = {"--encoding", "1252"};
  const auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), enc.begin(), enc.end());
    return RunTool(args);
  };
  // A name keeps the escape; a value with such a byte is hex, as without a page.
  EXPECT_EQ(with({"dump", file}).out, "[B\\x81ro]\nKéy = 4a817267656e20e974e900\n");
  EXPECT_EQ(with({"list", file}).out, "B\\x81ro\n");
  EXPECT_EQ(with({"get", file, "B\\x81ro", "Kéy", "--escaped"}).out, "J\\x81rgen été");
  // What list printed, typed back.
  const ToolRun keys = with({"list", file, "B\\x81ro", "--escaped"});
  EXPECT_EQ(keys.status, 0) << keys.err;
  EXPECT_EQ(keys.out, "Kéy\n");
  // Without --escaped the backslash is a backslash: no such application.
  const ToolRun literal = with({"get", file, "B\\x81ro", "Kéy"});
  EXPECT_EQ(literal.status, 1);
  EXPECT_EQ(literal.err, "prftool: " + file + ": no application \"B\\\\x81ro\"\n");
  // --escaped alone, no page: the escapes of the bytes.
  EXPECT_EQ(RunTool({"get", file, "B\\x81ro", "K\\xe9y", "--escaped", "--hex"}).out,
            "4a817267656e20e974e900\n");
  // export --ops keeps the escape, and apply restores the very bytes.
  const ToolRun ops = with({"export", file, "--ops"});
  EXPECT_EQ(ops.out, "set\tB\\x81ro\tKéy\tJ\\x81rgen été\n");
  const std::string copy = dir.File("copy.ini");
  EXPECT_EQ(RunTool({"apply", copy, "--encoding", "1252"}, ops.out).status, 0);
  EXPECT_EQ(ReadFile(copy), ReadFile(file));
  // set with the escape writes into the same application.
  ASSERT_EQ(with({"set", file, "B\\x81ro", "Two", "zwei", "--escaped"}).status, 0);
  EXPECT_EQ(RunTool({"list", file}).out, "B\\x81ro\n");
  // -0 cannot show the byte: the name is left out and said so.
  const ToolRun nul = with({"list", file, "-0"});
  EXPECT_EQ(nul.status, 1);
  EXPECT_EQ(nul.out, "");
  EXPECT_EQ(nul.err,
            "prftool: " + file +
                ": name \"B\\x81ro\" holds a byte code page 1252 does not map; left out\n");
}

TEST(Encoding, ACharacterThePageLacksIsRefusedByName) {
  TempDir dir;
  const std::string file = dir.File("cp.ini");
  ASSERT_EQ(RunTool({"set", file, "A", "k", "v"}).status, 0);
  const std::string before = ReadFile(file);
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string err;
  } cases[] = {
      {{"set", file, "A", "k", "5 €", "--encoding", "850"},
       "",
       "prftool: set: TEXT: the character U+20AC \"€\" is not in code page 850\n"},
      {{"set", file, "Ελ", "k", "v", "--encoding", "437"},
       "",
       "prftool: set: APP: the character U+0395 \"Ε\" is not in code page 437\n"},
      {{"delete", file, "A", "Ø", "--encoding", "437"},
       "",
       "prftool: delete: KEY: the character U+00D8 \"Ø\" is not in code page 437\n"},
      {{"apply", file, "--encoding", "850"},
       "set\tA\tk\tok\nset\tA\tk\t5 €\n",
       "prftool: standard input: line 2: the character U+20AC \"€\" is not in code page 850; "
       "nothing applied\n"},
      {{"get", file, "A", "k", "--encoding", "932"},
       "",
       "prftool: get: --encoding: no code page \"932\" (known: 437, 850, 1252, and host for the "
       "host's page) (see: prftool help get)\n"},
      {{"get", file, "A", "\\q", "--escaped"}, "", "prftool: get: KEY: unknown escape \\q\n"},
      {{"export", file, "--rc", "--encoding", "850"},
       "",
       "prftool: export: --encoding goes with --ops (see: prftool help export)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ToolRun run = RunTool(c.args, c.input);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ReadFile(file), before);
  }
}

}  // namespace

}  // namespace profkit
