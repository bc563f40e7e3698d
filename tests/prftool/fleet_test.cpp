// The fleet forms of prftool end to end: a table of small file trees through convert, check,
// set (with and without --dry-run) and lift, with one job and with eight. Each run's lines,
// summary, JSON report and status are held to what is expected, and every file's bytes to
// what the one-file tool (prfdown, prftool set) makes of the same file alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../prfdown/newer_input.h"
#include "json_parse.h"
#include "run_tool.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

namespace fs = std::filesystem;

std::string Str(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

std::string NewerProfile(const std::string& drive) {
  NewerInput in;
  in.App("PM_Desktop").Key("Wallpaper", drive + ":\\ZEL\\bg.bmp" + std::string(1, '\0'));
  in.App("Sample").Key("Path", drive + ":\\APPS" + std::string(1, '\0'));
  return Str(in.bytes);
}

// Every regular file below dir with its bytes, by path relative to dir.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = ReadFile(e.path());
  }
  return files;
}

// The tree every case starts from: newer-format copies (one in a directory with a dot), a
// copy already classic, a damaged classic file, a file that is no profile, and a newer copy
// whose temporary side name is taken by a directory.
struct Tree {
  TempDir dir;
  std::string Path(const std::string& rel) const { return dir.File(rel); }
  Tree() {
    for (const char* d : {"c1/ZEL", "c2.d/ZEL", "c3/ZEL", "c4/ZEL"}) {
      fs::create_directories(dir.path / d);
    }
    WriteFile(Path("c1/ZEL/ZELINI.20"), NewerProfile("C"));
    WriteFile(Path("c1/ZEL/ZELSYINI.20"), NewerProfile("C"));
    WriteFile(Path("c2.d/ZEL/ZELINI.20"), NewerProfile("C"));
    WriteFile(Path("c2.d/ZEL/ZELSYINI.20"), NewerProfile("C"));
    // Already classic: a sound profile made by prftool set.
    EXPECT_EQ(RunTool({"set", Path("c3/ZEL/ZELINI.20"), "PM_Desktop", "Wallpaper", "C:\\x"}).status,
              0);
    // Damaged: the classic signature and a header whose fileEnd is wrong.
    WriteFile(Path("c3/ZEL/ZELSYINI.20"), Str(HexBytes("ffffffff 00000000 ff000000 00000000 "
                                                       "00000000 00")));
    WriteFile(Path("c3/ZEL/notes.txt"), "not a profile\n");
    // Side name taken: the converter's temporary name is a directory.
    WriteFile(Path("c4/ZEL/ZELINI.20"), NewerProfile("C"));
    fs::create_directories(dir.path / "c4/ZEL/ZELINI.!!!");
    // Two files whose side names are one ("u.!!!", "u.@@@"): they must take turns.
    WriteFile(Path("c4/ZEL/u.dat"), NewerProfile("C"));
    WriteFile(Path("c4/ZEL/u.ini"), NewerProfile("D"));
  }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// A line that must start with prefix (a failure's reason is the one-file tool's, tested
// with it).
struct Expected {
  std::string line;
  bool prefixOnly = false;
};

void ExpectLines(const std::string& out, const std::vector<Expected>& expected) {
  const std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), expected.size()) << out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (expected[i].prefixOnly) {
      EXPECT_TRUE(lines[i].starts_with(expected[i].line)) << lines[i];
    } else {
      EXPECT_EQ(lines[i], expected[i].line);
    }
  }
}

const char* const kProfiles[] = {"c1/ZEL/ZELINI.20",     "c1/ZEL/ZELSYINI.20", "c2.d/ZEL/ZELINI.20",
                                 "c2.d/ZEL/ZELSYINI.20", "c3/ZEL/ZELINI.20",   "c3/ZEL/ZELSYINI.20",
                                 "c4/ZEL/ZELINI.20",     "c4/ZEL/u.dat",       "c4/ZEL/u.ini"};

TEST(Fleet, ConvertATreeThenAgainChangesNothing) {
  const std::string prfdown = std::string(PROFKIT_BIN_DIR) + "/prfdown";
  for (const std::string jobs : {"1", "8"}) {
    for (const bool dry : {false, true}) {
      SCOPED_TRACE("--jobs " + jobs + (dry ? " --dry-run" : ""));
      Tree tree;
      // What prfdown alone makes of each file, on a copy of the tree.
      TempDir alone;
      fs::copy(tree.dir.path, alone.path / "t", fs::copy_options::recursive);
      for (const char* f : kProfiles) {
        (void)RunBuiltProgram(prfdown, {(alone.path / "t" / f).string()}, {});
      }
      const auto before = Snapshot(tree.dir.path);
      const std::string r = tree.dir.path.string() + "/";
      std::vector<std::string> args = {"convert", "-r", tree.dir.path.string(), "--jobs", jobs};
      if (dry) args.push_back("--dry-run");
      const ToolRun run = RunTool(args);
      EXPECT_EQ(run.status, 1) << run.err;
      // In a dry run the taken side name is the scratch copy's, which is free.
      ExpectLines(run.out,
                  {{r + "c1/ZEL/ZELINI.20: converted"},
                   {r + "c1/ZEL/ZELSYINI.20: converted"},
                   {r + "c2.d/ZEL/ZELINI.20: converted"},
                   {r + "c2.d/ZEL/ZELSYINI.20: converted"},
                   {r + "c3/ZEL/ZELINI.20: already classic"},
                   {r + "c3/ZEL/ZELSYINI.20: damaged (", true},
                   {r + "c4/ZEL/ZELINI.20: " + (dry ? "converted" : "failed: "), !dry},
                   {r + "c4/ZEL/u.dat: converted"},
                   {r + "c4/ZEL/u.ini: converted"},
                   {dry ? "7 converted, 1 already classic, 1 damaged (dry run: nothing written)"
                        : "6 converted, 1 already classic, 1 damaged, 1 failed"}});
      EXPECT_NE(run.out.find("(1 problem; see prftool check " + r + "c3/ZEL/ZELSYINI.20)"),
                std::string::npos)
          << run.out;
      if (dry) {
        EXPECT_EQ(Snapshot(tree.dir.path), before) << "a dry run writes nothing";
        continue;
      }
      // Byte for byte what prfdown alone wrote, the failures left as they were.
      const auto after = Snapshot(tree.dir.path);
      EXPECT_EQ(after, Snapshot(alone.path / "t"));
      const ToolRun again =
          RunTool({"convert", "-r", tree.dir.path.string(), "--jobs", jobs, "--json"});
      EXPECT_EQ(again.status, 1);
      EXPECT_EQ(Snapshot(tree.dir.path), after) << "a second run changes nothing";
      JsonValue report;
      std::string error;
      ASSERT_TRUE(ParseJson(again.out, &report, &error)) << error << again.out;
      EXPECT_EQ(report["summary"]["already classic"], 7);
      EXPECT_EQ(report["summary"]["damaged"], 1);
      EXPECT_EQ(report["summary"]["failed"], 1);
      ASSERT_EQ(report["files"].size(), 9u);
      EXPECT_EQ(report["files"][0]["path"], r + "c1/ZEL/ZELINI.20");
      EXPECT_EQ(report["files"][0]["outcome"], "already classic");
      EXPECT_EQ(report["files"][0]["status"], 0);
      EXPECT_EQ(report["files"][5]["outcome"], "damaged");
      EXPECT_EQ(report["files"][5]["status"], 65);
    }
  }
}

TEST(Fleet, CheckAndSetOverNamedFilesInTheirOrder) {
  for (const std::string jobs : {"1", "8"}) {
    SCOPED_TRACE("--jobs " + jobs);
    Tree tree;
    const std::string a = tree.Path("c3/ZEL/ZELINI.20"), b = tree.Path("c3/ZEL/ZELSYINI.20"),
                      c = tree.Path("c9/missing.ini");
    const ToolRun check = RunTool({"check", b, a, "--jobs", jobs});
    EXPECT_EQ(check.status, 1);
    ExpectLines(check.out, {{b + ": damaged (", true}, {a + ": sound"}, {"1 sound, 1 damaged"}});
    EXPECT_NE(check.out.find("problem"), std::string::npos);
    EXPECT_NE(check.out.find("; see prftool check " + b + ")"), std::string::npos);

    // set on a copy alone, by the one-file tool, for the bytes.
    TempDir alone;
    const std::string one = alone.File("one.ini");
    fs::copy_file(a, one);
    ASSERT_EQ(RunTool({"set", one, "PM_Desktop", "Font", "Helv"}).status, 0);

    for (const bool dry : {true, false}) {
      const std::string before = ReadFile(a);
      std::vector<std::string> args = {"set",  a,        c,    "PM_Desktop", "Font",
                                       "Helv", "--jobs", jobs, "--no-create"};
      if (dry) args.push_back("--dry-run");
      const ToolRun set = RunTool(args);
      EXPECT_EQ(set.status, 1) << set.err;
      std::vector<Expected> lines = {{a + ": changed"}};
      if (dry) lines.push_back({a + ": + [PM_Desktop] Font = \"Helv\"", true});
      lines.push_back({c + ": failed: no such file; --no-create: not created"});
      lines.push_back(
          {std::string("1 changed, 1 failed") + (dry ? " (dry run: nothing written)" : "")});
      ExpectLines(set.out, lines);
      EXPECT_EQ(ReadFile(a), dry ? before : ReadFile(one));
      EXPECT_FALSE(fs::exists(c));
      EXPECT_FALSE(fs::exists(a + "-journal"));
    }
    const ToolRun again = RunTool({"set", a, "PM_Desktop", "Font", "Helv", "--json"});
    EXPECT_EQ(again.status, 0);
    JsonValue report;
    std::string error;
    ASSERT_TRUE(ParseJson(again.out, &report, &error)) << error;
    EXPECT_EQ(report["files"][0]["outcome"], "unchanged");
  }
}

TEST(Fleet, BackupKeepsTheFileAsItWasOnlyWhenItChanges) {
  Tree tree;
  const std::string a = tree.Path("c3/ZEL/ZELINI.20");
  const std::string original = ReadFile(a);
  EXPECT_EQ(RunTool({"set", a, "PM_Desktop", "Font", "Helv", "--backup"}).status, 0);
  EXPECT_EQ(ReadFile(a + ".bak"), original);
  const std::string changed = ReadFile(a);
  // A second run changes nothing and leaves the first backup as it is.
  EXPECT_EQ(RunTool({"set", a, "PM_Desktop", "Font", "Helv", "--backup=.old"}).status, 0);
  EXPECT_FALSE(fs::exists(a + ".old"));
  EXPECT_EQ(ReadFile(a), changed);
  // Below a tree, backups are no profiles to edit: a second run leaves them as they are.
  for (int run = 0; run < 2; ++run) {
    const ToolRun fleet =
        RunTool({"set", "-r", tree.Path("c3"), "PM_Desktop", "Font", "Tms", "--backup=.old"});
    EXPECT_EQ(fleet.status, 1) << fleet.err;  // the damaged copy fails
    EXPECT_EQ(fleet.out.find(".bak"), std::string::npos) << fleet.out;
    EXPECT_EQ(fleet.out.find(".old:"), std::string::npos) << fleet.out;
  }
  EXPECT_EQ(ReadFile(a + ".bak"), original);
  EXPECT_EQ(ReadFile(a + ".old"), changed);
}

// convert --backup: each newer-format file is kept as it was under the suffix and converted
// to the same bytes as without the backup; a classic file gets none, a dry run writes none,
// and a second run over the tree leaves the backups alone (they are no files to convert).
TEST(Fleet, ConvertBackupKeepsTheNewerOriginal) {
  for (const std::string jobs : {"1", "8"}) {
    SCOPED_TRACE("--jobs " + jobs);
    Tree plain, backed;
    EXPECT_EQ(
        RunTool({"convert", "-r", plain.Path("c1"), "-r", plain.Path("c3"), "--jobs", jobs}).status,
        1);  // the damaged classic copy fails
    const auto before = Snapshot(backed.dir.path);
    const ToolRun dry = RunTool(
        {"convert", "-r", backed.Path("c1"), "--jobs", jobs, "--dry-run", "--backup=.orig"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(Snapshot(backed.dir.path), before);
    for (int run = 0; run < 2; ++run) {
      const ToolRun r = RunTool({"convert", "-r", backed.Path("c1"), "-r", backed.Path("c3"),
                                 "--jobs", jobs, "--backup=.orig"});
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.out.find(".orig"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find(run == 0 ? "2 converted" : "3 already classic"), std::string::npos)
          << r.out;
    }
    for (const char* name : {"c1/ZEL/ZELINI.20", "c1/ZEL/ZELSYINI.20"}) {
      EXPECT_EQ(ReadFile(backed.Path(name) + ".orig"), before.at(name)) << name;
      EXPECT_EQ(ReadFile(backed.Path(name)), ReadFile(plain.Path(name))) << name;
    }
    for (const char* name : {"c3/ZEL/ZELINI.20", "c3/ZEL/ZELSYINI.20"}) {
      EXPECT_FALSE(fs::exists(backed.Path(name) + ".orig")) << name;
      EXPECT_EQ(ReadFile(backed.Path(name)), before.at(name)) << name;
    }
  }
}

TEST(Fleet, LiftMovesClientsAndRefusesAHalfClient) {
  for (const std::string jobs : {"1", "8"}) {
    SCOPED_TRACE("--jobs " + jobs);
    Tree tree;
    fs::create_directories(tree.dir.path / "c5/ZEL");
    WriteFile(tree.Path("c5/ZEL/ZELINI.20"), NewerProfile("C"));  // its second copy missing
    const auto before = Snapshot(tree.dir.path);
    const std::vector<std::string> clients = {tree.Path("c1"), tree.Path("c2.d"), tree.Path("c5")};
    // Bad letters: a usage error before any client is touched.
    for (const std::string bad : {"", "CC", "1"}) {
      const ToolRun run = RunTool({"lift", "C", bad, clients[0]});
      EXPECT_EQ(run.status, 2) << bad;
      EXPECT_NE(run.err.find("NEW "), std::string::npos) << run.err;
    }
    EXPECT_EQ(Snapshot(tree.dir.path), before);

    ToolRun dry = RunTool(
        {"lift", "C", "D", clients[0], clients[1], clients[2], "--jobs", jobs, "--dry-run"});
    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(Snapshot(tree.dir.path), before) << "a dry run writes nothing";
    EXPECT_NE(dry.out.find(clients[0] + ": ZELINI.20: ~ [PM_Desktop] Wallpaper"), std::string::npos)
        << dry.out;

    // prflift alone on a copy of c1, for the bytes.
    TempDir alone;
    fs::copy(tree.dir.path / "c1", alone.path / "c1", fs::copy_options::recursive);
    ASSERT_EQ(RunBuiltProgram(std::string(PROFKIT_BIN_DIR) + "/prflift",
                              {"C", "D", (alone.path / "c1").string()}, {})
                  .exitStatus,
              0);

    const ToolRun run =
        RunTool({"lift", "C", "D", clients[0], clients[1], clients[2], "--jobs", jobs});
    EXPECT_EQ(run.status, 1);
    ExpectLines(run.out, {{clients[0] + ": moved"},
                          {clients[1] + ": moved"},
                          {clients[2] + ": failed: ", true},
                          {"2 moved, 1 failed"}});
    EXPECT_NE(run.out.find("no copy was changed"), std::string::npos) << run.out;
    EXPECT_EQ(Snapshot(tree.dir.path / "c1"), Snapshot(alone.path / "c1"));
    EXPECT_EQ(ReadFile(tree.Path("c5/ZEL/ZELINI.20")), before.at("c5/ZEL/ZELINI.20"));
    const ToolRun again = RunTool({"lift", "C", "D", clients[0], clients[1]});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, clients[0] + ": unchanged\n" + clients[1] + ": unchanged\n2 unchanged\n");
  }
}

TEST(Fleet, RepairToStandardOutputOrDryRunWritesNoFile) {
  Tree tree;
  const std::string damaged = tree.Path("c3/ZEL/ZELINI.20");
  const std::string out = tree.Path("repaired.ini");
  const ToolRun real = RunTool({"repair", damaged, "-o", out});
  ASSERT_EQ(real.status, 0) << real.err;
  const ToolRun piped = RunTool({"repair", damaged, "-o", "-"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, ReadFile(out)) << "the profile itself on standard output";
  EXPECT_NE(piped.err.find("into standard output"), std::string::npos) << piped.err;
  EXPECT_FALSE(fs::exists("-"));
  const std::string other = tree.Path("other.ini");
  const ToolRun dry = RunTool({"repair", damaged, "-o", other, "--dry-run"});
  EXPECT_EQ(dry.status, real.status);
  EXPECT_FALSE(fs::exists(other));
  EXPECT_NE(dry.out.find("+ [PM_Desktop] Wallpaper = "), std::string::npos) << dry.out;
}

TEST(DiffFilters, AppAndNoDeleteLimitTheBatch) {
  TempDir dir;
  const std::string a = dir.File("client.ini"), b = dir.File("image.ini");
  ASSERT_EQ(RunTool({"apply", a}, "set\tX\tk1\t1\nset\tX\tk2\t2\nset\tY\tk\t1\n").status, 0);
  ASSERT_EQ(RunTool({"apply", b}, "set\tX\tk1\t9\nset\tW\tk\t1\n").status, 0);
  const struct {
    std::vector<std::string> options;
    std::string batch;
    int status;
  } cases[] = {
      {{}, "set\tX\tk1\t9\ndelkey\tX\tk2\ndelapp\tY\nset\tW\tk\t1\n", 1},
      {{"--app", "X"}, "set\tX\tk1\t9\ndelkey\tX\tk2\n", 1},
      {{"--app", "X", "--app", "W"}, "set\tX\tk1\t9\ndelkey\tX\tk2\nset\tW\tk\t1\n", 1},
      {{"--no-delete"}, "set\tX\tk1\t9\nset\tW\tk\t1\n", 1},
      {{"--app", "Y", "--no-delete"}, "", 0},
      {{"--app", "Nowhere"}, "", 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"diff", a, b, "--ops"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = RunTool(args);
    SCOPED_TRACE(::testing::PrintToString(c.options));
    EXPECT_EQ(run.status, c.status) << run.err;
    std::string lines;  // the batch without its comment lines
    for (const std::string& line : Lines(run.out)) {
      if (!line.empty() && line[0] != '#') lines += line + "\n";
    }
    EXPECT_EQ(lines, c.batch);
  }
}

// The program list is merged by title: a program added on each side under one entry number
// keeps both (THEIRS's renumbered, its description with it), and a program changed on both
// sides differently is one conflict line naming it.
TEST(Merge, ProgramListsByTitle) {
  const auto hex = [](const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
      out += kDigits[static_cast<unsigned char>(c) >> 4];
      out += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return out;
  };
  const auto entry = [](int number, const std::string& title) {
    std::string e = {static_cast<char>(number), '\0', '\1', '\0', '\3', '\0'};
    e += title;
    e.resize(67, '\0');
    return e;
  };
  TempDir dir;
  const auto make = [&](const std::string& path,
                        const std::vector<std::pair<std::string, std::string>>& programs) {
    ASSERT_EQ(
        RunTool({"set", path, "VX_ProgramList000", "ProgramEntry", "--hex", hex(entry(0, "Tools"))})
            .status,
        0);
    std::string list;
    for (size_t i = 0; i < programs.size(); ++i) {
      list += entry(static_cast<int>(i + 1), programs[i].first);
    }
    ASSERT_EQ(
        RunTool({"set", path, "VX_ProgramList001", "ProgramEntry", "--hex", hex(list)}).status, 0);
    for (size_t i = 0; i < programs.size(); ++i) {
      const std::string key = "PibEntry00" + std::to_string(i + 1);
      ASSERT_EQ(
          RunTool({"set", path, "VX_ProgramList001", key, "--hex", hex(programs[i].second)}).status,
          0);
    }
  };
  const std::string base = dir.File("old.ini"), ours = dir.File("client.ini"),
                    theirs = dir.File("new.ini"), out = dir.File("merged.ini");
  make(base, {{"Editor", "e"}});
  make(ours, {{"Editor", "e2"}, {"Mail", "m"}});
  make(theirs, {{"Editor", "e3"}, {"Chess", "g"}});
  const ToolRun run = RunTool({"merge", base, ours, theirs, "-o", out});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out,
            "conflict [VX_ProgramList001] program \"Editor\": ours changed, theirs "
            "changed\n1 change taken from " +
                theirs + ", 1 conflict (ours kept)\n");
  EXPECT_EQ(RunTool({"get", out, "VX_ProgramList001", "ProgramEntry", "--hex"}).out,
            hex(entry(1, "Editor") + entry(3, "Chess") + entry(2, "Mail")) + "\n");
  EXPECT_EQ(RunTool({"get", out, "VX_ProgramList001", "PibEntry003", "--hex"}).out,
            hex("g") + "\n");
  EXPECT_EQ(RunTool({"get", out, "VX_ProgramList001", "PibEntry002", "--hex"}).out,
            hex("m") + "\n");
  EXPECT_EQ(RunTool({"get", out, "VX_ProgramList001", "PibEntry001", "--hex"}).out,
            hex("e2") + "\n");
}

TEST(Merge, TakesTheImagesChangesAndListsConflicts) {
  TempDir dir;
  const std::string base = dir.File("old.ini"), ours = dir.File("client.ini"),
                    theirs = dir.File("new.ini"), out = dir.File("merged.ini");
  ASSERT_EQ(
      RunTool({"apply", base}, "set\tDesktop\tWallpaper\tblue\nset\tDesktop\tFont\tHelv\n").status,
      0);
  ASSERT_EQ(RunTool({"apply", ours},
                    "set\tDesktop\tWallpaper\tred\nset\tDesktop\tFont\tHelv\nset\tGames\tS\ton\n")
                .status,
            0);
  ASSERT_EQ(RunTool({"apply", theirs}, "set\tDesktop\tWallpaper\tgreen\nset\tDesktop\tFont\tTms\n")
                .status,
            0);
  const std::string oursBefore = ReadFile(ours);
  const ToolRun dry = RunTool({"merge", base, ours, theirs, "--in-place", "--dry-run"});
  EXPECT_EQ(dry.status, 1);
  EXPECT_EQ(dry.out,
            "conflict [Desktop] Wallpaper: ours \"red\", theirs \"green\", base \"blue\"\n"
            "~ [Desktop] Font = \"Helv\" -> \"Tms\"\n"
            "1 change taken from " +
                theirs + ", 1 conflict (ours kept) (dry run: nothing written)\n");
  EXPECT_EQ(ReadFile(ours), oursBefore);

  const ToolRun run = RunTool({"merge", base, ours, theirs, "-o", out});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadFile(ours), oursBefore);
  EXPECT_EQ(RunTool({"dump", out}).out,
            "[Desktop]\nWallpaper = \"red\"\nFont = \"Tms\"\n[Games]\nS = \"on\"\n");
  // OUT exists now: refused; -o - cannot work.
  EXPECT_EQ(RunTool({"merge", base, ours, theirs, "-o", out}).status, 2);
  EXPECT_EQ(RunTool({"merge", base, ours, theirs, "-o", "-"}).status, 2);

  // Merging the same profile on both sides: no change, no conflict.
  const ToolRun same = RunTool({"merge", base, theirs, theirs, "--in-place"});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "0 changes taken from " + theirs + ", 0 conflicts\n");
}

// Each writing subcommand's fleet form over a tree of classic copies (and one file that is
// no profile, which -r leaves out, and a damaged one, which fails): every file ends with the
// bytes the one-file form gives it alone, a dry run leaves every byte as it was, and both say
// the same lines.
TEST(Fleet, WritingFormsMatchTheOneFileRun) {
  const struct {
    std::vector<std::string> fleet;  // after "-r DIR"
    std::vector<std::string> one;    // after FILE
    std::string input;
    std::string summary;
    std::string again;  // a second run's summary; empty: not run (a batch that deletes)
  } cases[] = {
      {{"set", "PM_Desktop", "Font", "Helv"},
       {"set", "PM_Desktop", "Font", "Helv"},
       "",
       "8 changed, 1 failed",
       "8 unchanged, 1 failed"},
      {{"delete", "Sample"},
       {"delete", "Sample"},
       "",
       "7 changed, 1 unchanged, 1 failed",
       "8 unchanged, 1 failed"},
      {{"apply"},
       {"apply"},
       "set\tSample\tPath\tE:\\\\\ndelkey\tPM_Desktop\tWallpaper\n",
       "8 changed, 1 failed",
       ""},
      // The converter's files are laid out otherwise than the engine writes them.
      {{"compact"}, {"compact"}, "", "7 changed, 1 unchanged, 1 failed", "8 unchanged, 1 failed"},
  };
  for (const auto& c : cases) {
    for (const std::string jobs : {"1", "8"}) {
      for (const bool dry : {false, true}) {
        SCOPED_TRACE(c.fleet[0] + " --jobs " + jobs + (dry ? " --dry-run" : ""));
        Tree tree;
        fs::remove_all(tree.dir.path / "c4/ZEL/ZELINI.!!!");
        ASSERT_EQ(RunTool({"convert", "-r", tree.dir.path.string()}).status, 1);
        const auto before = Snapshot(tree.dir.path);
        // The one-file form on a copy of each profile, alone.
        TempDir alone;
        fs::copy(tree.dir.path, alone.path / "t", fs::copy_options::recursive);
        for (const auto& [rel, bytes] : before) {
          if (rel == "c3/ZEL/notes.txt") continue;
          std::vector<std::string> args = {c.one[0], (alone.path / "t" / rel).string()};
          args.insert(args.end(), c.one.begin() + 1, c.one.end());
          (void)RunTool(args, c.input);
        }
        std::vector<std::string> args = {c.fleet[0], "-r", tree.dir.path.string(), "--jobs", jobs};
        args.insert(args.end(), c.fleet.begin() + 1, c.fleet.end());
        if (dry) args.push_back("--dry-run");
        const ToolRun run = RunTool(args, c.input);
        EXPECT_EQ(run.status, 1) << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.summary + (dry ? " (dry run: nothing written)" : ""));
        EXPECT_NE(run.out.find(tree.Path("c3/ZEL/ZELSYINI.20") + ": failed: "), std::string::npos);
        EXPECT_EQ(run.out.find("notes.txt"), std::string::npos) << "not a profile: not taken";
        if (dry) {
          EXPECT_EQ(Snapshot(tree.dir.path), before);
          if (c.fleet[0] != "compact") {
            // The file's own diff lines follow its outcome.
            const std::string f = tree.Path("c1/ZEL/ZELINI.20") + ": ";
            EXPECT_TRUE(run.out.find(f + "~ [") != std::string::npos ||
                        run.out.find(f + "- [") != std::string::npos ||
                        run.out.find(f + "+ [") != std::string::npos)
                << run.out;
          }
        } else {
          const auto expected = Snapshot(alone.path / "t");
          EXPECT_EQ(Snapshot(tree.dir.path), expected);
          if (!c.again.empty()) {
            const ToolRun again = RunTool(args, c.input);
            EXPECT_EQ(Lines(again.out).back(), c.again);
            EXPECT_EQ(Snapshot(tree.dir.path), expected) << "a second run changes nothing";
          }
        }
      }
    }
  }
}

// The reading forms: each line the one-file form prints, prefixed by the file's name, in
// order; diff compares every file with the last argument.
TEST(Fleet, ReadingFormsPrefixTheOneFileOutput) {
  for (const std::string jobs : {"1", "8"}) {
    SCOPED_TRACE("--jobs " + jobs);
    Tree tree;
    fs::remove_all(tree.dir.path / "c4");
    fs::remove(tree.Path("c3/ZEL/ZELSYINI.20"));
    ASSERT_EQ(RunTool({"convert", "-r", tree.dir.path.string()}).status, 0);
    const std::vector<std::string> files = {
        tree.Path("c1/ZEL/ZELINI.20"), tree.Path("c1/ZEL/ZELSYINI.20"),
        tree.Path("c2.d/ZEL/ZELINI.20"), tree.Path("c2.d/ZEL/ZELSYINI.20"),
        tree.Path("c3/ZEL/ZELINI.20")};
    for (const std::vector<std::string>& tail :
         {std::vector<std::string>{"dump"}, std::vector<std::string>{"export", "--ops"}}) {
      std::string expected;
      for (const std::string& f : files) {
        std::vector<std::string> one = {tail[0], f};
        one.insert(one.end(), tail.begin() + 1, tail.end());
        for (const std::string& line : Lines(RunTool(one).out)) expected += f + ": " + line + "\n";
      }
      std::vector<std::string> args = {tail[0], "-r", tree.dir.path.string(), "--jobs", jobs};
      args.insert(args.end(), tail.begin() + 1, tail.end());
      const ToolRun run = RunTool(args);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, expected + "5 read\n");
    }
    const ToolRun diff = RunTool({"diff", files[0], files[4], files[1], "--jobs", jobs});
    EXPECT_EQ(diff.status, 1);
    ExpectLines(diff.out, {{files[0] + ": same"},
                           {files[4] + ": differs"},
                           {files[4] + ": ~ [PM_Desktop] Wallpaper = \"C:\\\\x\" -> ", true},
                           {files[4] + ": + [Sample]"},
                           {files[4] + ": + [Sample] Path = ", true},
                           {"1 same, 1 differs"}});
  }
}

TEST(Fleet, UsageErrorsRunNothing) {
  Tree tree;
  const auto before = Snapshot(tree.dir.path);
  const std::vector<std::vector<std::string>> cases = {
      {"convert"},
      {"convert", "-r", tree.Path("nope")},
      {"check", tree.Path("c3/ZEL/ZELINI.20"), "--jobs", "0"},
      {"check", "--name", "*.20", tree.Path("c3/ZEL/ZELINI.20")},
      {"delete", "--json", tree.Path("c3/ZEL/ZELINI.20"), "A"},
  };
  for (const auto& args : cases) {
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 2) << args[0] << " " << run.out;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(Snapshot(tree.dir.path), before);
}

}  // namespace

}  // namespace profkit
