// prftool export --ops, diff and list, run as programs: random profiles (the apply tests'
// generator) exported and applied into a new file give the same dump; diff A B --ops
// applied to A leaves a profile diff calls equal to B; and the exit statuses and exact
// lines of the small cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "random_batch.h"
#include "run_tool.h"

namespace profkit {

namespace {

using namespace std::string_literals;

// A random profile at path from a few random batches (some of their edits fail; that is
// the model's business, not this test's).
void MakeProfile(unsigned seed, const std::string& path) {
  // The seed feeds the generator, and one model carries over all three rounds. It starts empty, as
  // the file at path does, so later batches build on the earlier ones.
  Generator g(seed);
  Model model;
  for (int round = 0; round < 3; ++round) {
    // The batch size is 5 plus a remainder of 0 to 24, so 5 to 29: a draw of 52 gives 5 + 2 = 7.
    // The draw is an argument, so it is taken before MakeBatch itself runs.
    const ToolRun run = RunTool({"apply", path}, MakeBatch(g, model, 5 + g.rng() % 25).text);
    // Status 1 means that some lines of the batch failed, which is allowed; 2 is not. ASSERT_LE
    // needs a function that returns void and leaves just this function, so the calling test
    // carries on.
    ASSERT_LE(run.status, 1) << run.err;
  }
}

TEST(Export, OpsAppliedIntoANewFileGiveTheSameDump) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    // A new directory for each seed means b does not exist yet when the exported batch is applied
    // to it.
    TempDir dir;
    const std::string a = dir.File("a.ini"), b = dir.File("b.ini");
    MakeProfile(seed, a);
    const ToolRun exported = RunTool({"export", a, "--ops"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err, "");
    const ToolRun applied = RunTool({"apply", b}, exported.out);
    // Status 0 is stricter here than in MakeProfile: every line that export wrote must be
    // accepted, with none reported as failed.
    ASSERT_EQ(applied.status, 0) << applied.err;
    for (const char* form : {"", "--json"}) {
      std::vector<std::string> argsA = {"dump", a}, argsB = {"dump", b};
      // The empty form stands for the plain text dump and adds no argument. The comma puts both
      // pushes under the one if, so the two commands stay alike.
      if (*form != '\0') argsA.push_back(form), argsB.push_back(form);
      const ToolRun dumpA = RunTool(argsA), dumpB = RunTool(argsB);
      ASSERT_EQ(dumpA.status, 0) << dumpA.err;
      EXPECT_EQ(dumpA.out, dumpB.out) << "seed " << seed << " " << form;
    }
    const ToolRun diff = RunTool({"diff", a, b});
    EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
    EXPECT_EQ(diff.out, "");
  }
}

TEST(Diff, OpsAppliedToAMakeItEqualToB) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    TempDir dir;
    const std::string a = dir.File("a.ini"), b = dir.File("b.ini");
    MakeProfile(seed, a);
    // Seeds 1 to 8 build a and 1001 to 1008 build b, so the two files never share a seed.
    MakeProfile(seed + 1000, b);
    const ToolRun before = RunTool({"diff", a, b});
    // The profiles must differ at the start, or an empty batch would pass everything below without
    // testing it.
    ASSERT_EQ(before.status, 1) << before.err;
    EXPECT_NE(before.out, "");
    const ToolRun ops = RunTool({"diff", a, b, "--ops"});
    ASSERT_EQ(ops.status, 1) << ops.err;
    const ToolRun applied = RunTool({"apply", "--atomic", a}, ops.out);
    ASSERT_EQ(applied.status, 0) << applied.err << ops.out;
    const ToolRun after = RunTool({"diff", a, b});
    EXPECT_EQ(after.status, 0) << "seed " << seed << "\n" << after.out;
    EXPECT_EQ(after.out, "");
    // An equal diff speaks for the contents; check also looks at the structure of the file that
    // the batch has edited.
    const ToolRun check = RunTool({"check", a});
    EXPECT_EQ(check.status, 0) << check.out;
  }
}

TEST(Diff, ExitStatusesAndLines) {
  TempDir dir;
  const std::string a = dir.File("a.ini"), b = dir.File("b.ini");
  ASSERT_EQ(RunTool({"set", a, "Desktop", "Wallpaper", "C:\\ZEL\\BLUE.BMP"}).status, 0);
  ASSERT_EQ(RunTool({"set", a, "Fonts", "Size", "10"}).status, 0);
  ASSERT_EQ(RunTool({"set", b, "Desktop", "Wallpaper", "C:\\ZEL\\RED.BMP"}).status, 0);
  // The single byte 01 is not shown as text: the diff below prints it as bare hex without quotes,
  // and the batch carries it with data instead of set.
  ASSERT_EQ(RunTool({"set", b, "Desktop", "Tile", "--hex", "01"}).status, 0);

  const ToolRun diff = RunTool({"diff", a, b});
  EXPECT_EQ(diff.status, 1);
  // An application in both files gives its changed and added keys; one missing from B gives a line
  // of its own and then one for each key. Each stored backslash is printed doubled, and doubled
  // once more in the C++ literal.
  EXPECT_EQ(diff.out,
            "~ [Desktop] Wallpaper = \"C:\\\\ZEL\\\\BLUE.BMP\" -> \"C:\\\\ZEL\\\\RED.BMP\"\n"
            "+ [Desktop] Tile = 01\n"
            "- [Fonts]\n"
            "- [Fonts] Size = \"10\"\n");
  EXPECT_EQ(diff.err, "");
  const ToolRun ops = RunTool({"diff", a, b, "--ops"});
  EXPECT_EQ(ops.status, 1);
  // delapp takes the keys along with the application, so Fonts needs no delkey line for Size,
  // though the readable diff lists it.
  EXPECT_EQ(ops.out,
            "set\tDesktop\tWallpaper\tC:\\\\ZEL\\\\RED.BMP\n"
            "data\tDesktop\tTile\t01\n"
            "delapp\tFonts\n");
  // "-" reads one profile from standard input.
  ToolRun piped = RunTool({"diff", "-", b}, ReadFile(a));
  EXPECT_EQ(piped.status, 1);
  // The lines name neither file, so a profile read from standard input must give exactly the same
  // text.
  EXPECT_EQ(piped.out, diff.out);
  piped = RunTool({"export", "-", "--ops"}, ReadFile(a));
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, RunTool({"export", a, "--ops"}).out);
  piped = RunTool({"list", "-"}, "short");
  EXPECT_EQ(piped.status, 2);
  // rfind with position 0 can match nowhere but at the start, so a result of 0 means that err
  // begins with this text.
  EXPECT_EQ(piped.err.rfind("prftool: standard input: ", 0), 0u) << piped.err;
  const ToolRun json = RunTool({"diff", "--json", a, a});
  EXPECT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("\"equal\": true"), std::string::npos) << json.out;

  // Each row must end with status 2, nothing on standard output and a message beginning with
  // errStart. Status 1 is kept for a diff that ran and found differences.
  const struct {
    std::vector<std::string> args;
    std::string errStart;
  } troubles[] = {
      {{"diff", a, dir.File("missing.ini")}, "prftool: " + dir.File("missing.ini") + ": "},
      {{"diff", a}, "prftool: diff: wrong number of arguments"},
      {{"diff", "-", "-"}, "prftool: diff: standard input (\"-\") can be only one of A and B"},
      {{"diff", a, b, "--json", "--ops"}, "prftool: diff: --ops and --json exclude"},
      {{"diff", a, b, "--bytes", "--ops"}, "prftool: diff: --ops and --bytes exclude"},
      {{"diff", a, b, "--hex"}, "prftool: diff: unknown option --hex"},
      {{"export", a}, "prftool: export: give one of --ops and --rc"},
      {{"export", a, "--ops", "--rc"}, "prftool: export: give one of --ops and --rc"},
      {{"export", dir.File("missing.ini"), "--ops"}, "prftool: " + dir.File("missing.ini")},
      {{"list", dir.File("missing.ini")}, "prftool: " + dir.File("missing.ini")},
  };
  for (const auto& t : troubles) {
    const ToolRun run = RunTool(t.args);
    EXPECT_EQ(run.status, 2) << t.args[0] << " " << run.err;
    EXPECT_EQ(run.err.rfind(t.errStart, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // Three rows name this path, and a command that reads must not create the file it fails to find.
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.ini")));
}

TEST(Diff, BytesTellEqualContentsFromIdenticalFiles) {
  TempDir dir;
  const std::string a = dir.File("a.ini"), b = dir.File("b.ini");
  // The same content, but a's value block has outgrown and moved once.
  ASSERT_EQ(
      RunTool({"apply", a}, "set\tA\tk\t1\nset\tA\tk\t" + std::string(40, 'x') + "\nset\tA\tk\t1\n")
          .status,
      0);
  ASSERT_EQ(RunTool({"set", b, "A", "k", "1"}).status, 0);
  ToolRun run = RunTool({"diff", a, b});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  run = RunTool({"diff", "--bytes", a, b});
  EXPECT_EQ(run.status, 1);
  // The 40 characters with their NUL need 41 bytes where "1" needs 2. The final short set does not
  // shrink a's file again, so fileEnd is the first field to differ from b, which was written once.
  EXPECT_EQ(run.out.rfind("bytes: differ at offset 8: in A, header, field fileEnd", 0), 0u)
      << run.out;
  run = RunTool({"diff", "--bytes", b, b});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "bytes: identical\n");
  run = RunTool({"diff", "--bytes", "--json", a, b});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("\"identical\": false"), std::string::npos) << run.out;
}

// Odd seeds send the dump through standard input and even ones through a file, four of each. In
// the file branch the comma operator writes a.json before load is run on it.
TEST(Load, DumpJsonLoadedIntoANewFileGivesTheSameDump) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    TempDir dir;
    const std::string a = dir.File("a.ini"), b = dir.File("b.ini"), json = dir.File("a.json");
    MakeProfile(seed, a);
    const ToolRun dump = RunTool({"dump", a, "--json"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    // Through standard input and through a file.
    const ToolRun load = seed % 2 ? RunTool({"load", b}, dump.out)
                                  : (WriteFile(json, dump.out), RunTool({"load", b, json}));
    ASSERT_EQ(load.status, 0) << load.err;
    EXPECT_EQ(load.err, "");
    EXPECT_EQ(RunTool({"dump", b, "--json"}).out, dump.out) << "seed " << seed;
    // The text form is compared as well, so the check does not rest on the JSON writer and reader
    // alone.
    EXPECT_EQ(RunTool({"dump", b}).out, RunTool({"dump", a}).out) << "seed " << seed;
  }
}

TEST(Load, BadDocumentsWriteNothing) {
  TempDir dir;
  const std::string p = dir.File("p.ini");
  ASSERT_EQ(RunTool({"set", p, "Desktop", "Wallpaper", "x"}).status, 0);
  const std::string before = ReadFile(p);
  // The head leaves the applications array open; each case that uses it adds its applications and
  // then closes the array and the document.
  const std::string head = R"({"format": "prftool-dump", "version": 1, "applications": [)";
  const struct {
    std::string json;
    std::string err;
  } cases[] = {
      {"{\n\"format\": [1,,2]}",
       "prftool: standard input: line 2, column 14: syntax error while parsing value - "
       "unexpected ','; expected '[', '{', or a literal; nothing written\n"},
      // The second key is fine as JSON but repeats the first one's name: not even the
      // first is written.
      {head + R"({"nameHex": "41", "keys": [{"nameHex": "6b", "hex": "00"},
                                            {"nameHex": "6b", "hex": "01"}]}]})",
       "prftool: standard input: application \"A\" key \"k\": repeats an earlier key's name\n"
       "prftool: standard input: cannot be stored as it stands; nothing written\n"},
      {head + R"({"nameHex": "41", "keys": []}]})",
       "prftool: standard input: application \"A\": holds no keys\n"
       "prftool: standard input: cannot be stored as it stands; nothing written\n"},
  };
  for (const auto& c : cases) {
    // One target exists and the other does not. The messages name the document's source and not
    // the target, so both must give the same text.
    for (const std::string& target : {p, dir.File("new.ini")}) {
      const ToolRun run = RunTool({"load", target}, c.json);
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_EQ(run.err, c.err);
    }
    EXPECT_EQ(ReadFile(p), before);
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.ini")));
  }
  const ToolRun missing = RunTool({"load", p, dir.File("none.json")});
  EXPECT_EQ(missing.status, 2);
  // When the document itself cannot be opened, the message names its path and not the profile's.
  EXPECT_EQ(missing.err.rfind("prftool: " + dir.File("none.json") + ": ", 0), 0u) << missing.err;
}

TEST(Load, KeepsTheKeysTheDocumentDoesNotName) {
  TempDir dir;
  const std::string p = dir.File("p.ini"), q = dir.File("q.ini");
  ASSERT_EQ(RunTool({"apply", p}, "set\tDesktop\tWallpaper\told\nset\tDesktop\tTile\t1\n").status,
            0);
  ASSERT_EQ(RunTool({"apply", q}, "set\tDesktop\tWallpaper\tnew\nset\tFonts\tSize\t10\n").status,
            0);
  const ToolRun load = RunTool({"load", p}, RunTool({"dump", q, "--json"}).out);
  ASSERT_EQ(load.status, 0) << load.err;
  // Wallpaper is replaced where it stands, Tile stays because the document is silent about it, and
  // Fonts is added at the end.
  EXPECT_EQ(RunTool({"dump", p}).out,
            "[Desktop]\nWallpaper = \"new\"\nTile = \"1\"\n[Fonts]\nSize = \"10\"\n");
}

TEST(List, NamesOneALineEscaped) {
  TempDir dir;
  const std::string p = dir.File("p.ini");
  ASSERT_EQ(RunTool({"apply", p},
                    "set\tDesktop\tWallpaper\tx\n"
                    "set\tScreen Colors\tWindow\ty\n"
                    "set\tDesktop\tline\\nbreak\tz\n"
                    "set\tA\\\\B\t[k]=\tw\n")
                .status,
            0);
  ToolRun run = RunTool({"list", p});
  EXPECT_EQ(run.status, 0) << run.err;
  // Names come in the order they were first set. Desktop is set twice, with another application
  // between, and is still listed once.
  EXPECT_EQ(run.out, "Desktop\nScreen Colors\nA\\\\B\n");
  run = RunTool({"list", p, "Desktop"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Wallpaper\nline\\nbreak\n");
  // A name given as an argument is taken as it is, with no escapes: this is A, one backslash and
  // B, though list prints that backslash doubled.
  run = RunTool({"list", p, "A\\B"});
  EXPECT_EQ(run.out, "[k]=\n");
  // Names are matched by case. An application that is not there gives status 1, unlike a file that
  // cannot be read, which gives 2.
  run = RunTool({"list", p, "desktop"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "prftool: " + p + ": no application \"desktop\"\n");
  // -0: each name as stored, ended by a NUL, for xargs -0 and the like.
  run = RunTool({"list", "-0", p});
  EXPECT_EQ(run.status, 0) << run.err;
  // The s suffix keeps the whole literal; compared as a plain C string it would end at the first
  // NUL.
  EXPECT_EQ(run.out, "Desktop\0Screen Colors\0A\\B\0"s);
  run = RunTool({"list", p, "Desktop", "-0"});
  EXPECT_EQ(run.out, "Wallpaper\0line\nbreak\0"s);
  // After "--" nothing is read as an option, so -0 is looked up as an application name here.
  run = RunTool({"list", p, "--", "-0"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "prftool: " + p + ": no application \"-0\"\n");
}

TEST(Export, NamesWhatItLeavesOutAndFails) {
  TempDir dir;
  const std::string p = dir.File("p.ini");
  // The engine never makes two applications of one name; the file's bytes are edited to
  // rename "Bb" to "Aa".
  ASSERT_EQ(RunTool({"apply", p}, "set\tAa\tk\t1\nset\tBb\tk\t2\n").status, 0);
  std::string bytes = ReadFile(p);
  const size_t at = bytes.find("Bb");
  ASSERT_NE(at, std::string::npos);
  // The new name is as long as the old one, so nothing in the file moves and its stored positions
  // still hold.
  bytes.replace(at, 2, "Aa");
  WriteFile(p, bytes);
  const ToolRun run = RunTool({"export", p, "--ops"});
  EXPECT_EQ(run.status, 1);
  // The first Aa, with value 1, is exported; the renamed one is left out with its key, and status
  // 1 tells that the batch is incomplete.
  EXPECT_EQ(run.out, "set\tAa\tk\t1\n");
  EXPECT_EQ(run.err, "prftool: " + p +
                         ": application \"Aa\": repeats an earlier application's name; left out\n");
}

}  // namespace

}  // namespace profkit
