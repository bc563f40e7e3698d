// The README's shell snippets, run as a user pastes them: the quick start, and the "Typical
// workflows" one after another in one shell, from the top of a tree laid out like the clone
// (build/bin with the built programs, examples/), with bash -e. Each must show what the
// README says it shows and leave nothing outside build/.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

// The ```sh blocks between the heading SECTION ("## Typical workflows") and the next "## "
// heading.
std::vector<std::string> ShellSnippets(const std::string& readme, const std::string& section) {
  std::ifstream in(readme);
  std::vector<std::string> snippets;
  std::string line;
  bool inSection = false;
  bool inBlock = false;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) inSection = line == section;
    if (!inSection) continue;
    if (!inBlock && line == "```sh") {
      inBlock = true;
      snippets.emplace_back();
    } else if (inBlock && line == "```") {
      inBlock = false;
    } else if (inBlock) {
      snippets.back() += line + "\n";
    }
  }
  return snippets;
}

std::set<std::string> Names(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// build/bin with the built programs and examples/, as in a clone after make.
void LayOutLikeTheClone(const TempDir& clone) {
  std::filesystem::create_directories(clone.path / "build");
  std::filesystem::create_directory_symlink(PROFKIT_BIN_DIR, clone.path / "build" / "bin");
  std::filesystem::create_directory_symlink(std::string(PROFKIT_SOURCE_DIR) + "/examples",
                                            clone.path / "examples");
}

TEST(ReadmeWorkflows, SnippetsRunAsWrittenAndLeaveTheCloneClean) {
  const std::vector<std::string> snippets =
      ShellSnippets(std::string(PROFKIT_SOURCE_DIR) + "/README.md", "## Typical workflows");
  ASSERT_EQ(snippets.size(), 3u) << "image, client, batch";

  TempDir clone;
  ASSERT_FALSE(clone.path.empty());
  LayOutLikeTheClone(clone);
  const std::set<std::string> examplesBefore = Names(clone.path / "examples");

  std::string script;
  for (const std::string& s : snippets) script += s;
  const ProgramResult r = RunBuiltProgram("/bin/bash", {"-e", "-c", script},
                                          {{"ZEL_SYSTEM_PROFILE", std::nullopt},
                                           {"ZEL_USER_PROFILE", std::nullopt},
                                           {"ZEL_CODEPAGE", std::nullopt},
                                           {"PATH", std::string("/usr/bin:/bin")}},
                                          clone.path.string());
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;

  // Image: the driver is in the profile profgen updated after prfdown made it classic.
  EXPECT_NE(r.out.find("MERDRV32\n"), std::string::npos) << r.out;
  // Client: the copy holds the new drive letter.
  EXPECT_NE(r.out.find("Wallpaper = \"D:\\\\ZEL\\\\BLUE.BMP\""), std::string::npos) << r.out;
  // Batch: the newer files were converted (the value reads back), the classic file is
  // named with prfdown's status, and prfdown's own line says why.
  EXPECT_NE(r.out.find("classic.ini: not converted (status 65)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("C:\\ZEL\\BLUE.BMP\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("alpha.ini: not converted"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "prfdown: classic.ini: already in the classic format: nothing to do\n");
  // Every profile the snippets leave passes the check: "sound" lines only.
  EXPECT_EQ(r.out.find("problem"), std::string::npos) << r.out;

  // Only build/ gained files; examples/ is as it was.
  EXPECT_EQ(Names(clone.path), (std::set<std::string>{"build", "examples"}));
  EXPECT_EQ(Names(clone.path / "examples"), examplesBefore);
  EXPECT_EQ(Names(clone.path / "build"), (std::set<std::string>{"bin", "workflows"}));
}

std::string FirstBytes(const std::filesystem::path& file, size_t n) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(n, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(n));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// The quick start at the top: its one block, pasted into a shell on the default host, runs
// to its last line, whose diff finds the one key the block changed (exit 1, as the README
// says), after every step before it succeeded; its files stay in build/quick.
TEST(ReadmeWorkflows, QuickStartRunsAsWritten) {
  const std::vector<std::string> snippets =
      ShellSnippets(std::string(PROFKIT_SOURCE_DIR) + "/README.md", "## Quick start");
  ASSERT_EQ(snippets.size(), 1u);

  TempDir clone;
  ASSERT_FALSE(clone.path.empty());
  LayOutLikeTheClone(clone);
  const std::set<std::string> examplesBefore = Names(clone.path / "examples");
  const std::string newerMagic = "\xdd\xcc\xbb\xaa";
  ASSERT_EQ(FirstBytes(clone.path / "examples" / "client-newer.ini", 4), newerMagic);

  // Twice: a second paste starts from a new scratch directory and prints the same.
  std::string first;
  for (int run = 0; run < 2; ++run) {
    const ProgramResult r = RunBuiltProgram("/bin/bash", {"-e", "-c", snippets[0]},
                                            {{"ZEL_SYSTEM_PROFILE", std::nullopt},
                                             {"ZEL_USER_PROFILE", std::nullopt},
                                             {"ZEL_CODEPAGE", std::nullopt},
                                             {"ZEL_VERSION", std::nullopt},
                                             {"PATH", std::string("/usr/bin:/bin")}},
                                            clone.path.string());
    EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    // profgen's message, dump's view of the key, check's verdict, diff's one line last.
    EXPECT_EQ(r.out.rfind("PROFGEN.EXE - Successful completion \n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n[Desktop]\nWallpaper = \"C:\\\\ZEL\\\\BLUE.BMP\"\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\nsound: "), std::string::npos) << r.out;
    const std::string diffLine =
        "\n~ [Desktop] Wallpaper = \"C:\\\\ZEL\\\\BLUE.BMP\" -> \"C:\\\\ZEL\\\\RED.BMP\"\n";
    ASSERT_GE(r.out.size(), diffLine.size());
    EXPECT_EQ(r.out.substr(r.out.size() - diffLine.size()), diffLine) << r.out;
    if (run == 0)
      first = r.out;
    else
      EXPECT_EQ(r.out, first);
  }

  // The copy was converted; the sample it came from is as shipped.
  const std::filesystem::path quick = clone.path / "build" / "quick";
  EXPECT_EQ(Names(quick), (std::set<std::string>{"client.ini", "saved.ini", "user.ini"}));
  EXPECT_EQ(FirstBytes(quick / "client.ini", 4), std::string(4, '\xff'));
  EXPECT_EQ(FirstBytes(clone.path / "examples" / "client-newer.ini", 4), newerMagic);
  EXPECT_EQ(Names(clone.path), (std::set<std::string>{"build", "examples"}));
  EXPECT_EQ(Names(clone.path / "examples"), examplesBefore);
  EXPECT_EQ(Names(clone.path / "build"), (std::set<std::string>{"bin", "quick"}));
}

// The heading's anchor as the README's readers get it: lower case, blanks to hyphens, other
// punctuation than hyphens and underscores dropped.
std::string Anchor(const std::string& heading) {
  std::string anchor;
  for (unsigned char c : heading.substr(heading.find(' ') + 1)) {
    if (std::isalnum(c) || c == '-' || c == '_') {
      anchor += static_cast<char>(std::tolower(c));
    } else if (c == ' ') {
      anchor += '-';
    }
  }
  return anchor;
}

// Every in-page link of the README, the table of contents' among them, leads to a heading.
TEST(ReadmeWorkflows, EveryInPageLinkLeadsToAHeading) {
  std::ifstream in(std::string(PROFKIT_SOURCE_DIR) + "/README.md");
  std::set<std::string> anchors;
  std::vector<std::string> links;
  std::string line;
  bool inBlock = false;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) inBlock = !inBlock;
    if (inBlock) continue;
    if (line.rfind("#", 0) == 0) anchors.insert(Anchor(line));
    for (size_t at = line.find("](#"); at != std::string::npos; at = line.find("](#", at + 1)) {
      const size_t end = line.find(')', at);
      links.push_back(line.substr(at + 3, end - at - 3));
    }
  }
  EXPECT_GT(links.size(), 15u);
  for (const std::string& link : links) {
    EXPECT_TRUE(anchors.count(link)) << "#" << link << " names no heading";
  }
  EXPECT_TRUE(anchors.count("moving-a-client-to-a-new-boot-drive"));
  EXPECT_TRUE(anchors.count("building-an-images-profiles"));
}

// The "Fleets" section's three jobs, run as a user pastes them: a tree converted (and a
// second run that finds every copy already classic), the clients moved to drive D (and a
// second run that changes nothing), and the clients brought up to a new image with their own
// setting kept.
TEST(ReadmeWorkflows, FleetSnippetsRunAsWritten) {
  const std::vector<std::string> snippets =
      ShellSnippets(std::string(PROFKIT_SOURCE_DIR) + "/README.md", "## Fleets");
  ASSERT_EQ(snippets.size(), 3u) << "convert, lift, merge";
  TempDir clone;
  ASSERT_FALSE(clone.path.empty());
  LayOutLikeTheClone(clone);
  std::string script;
  for (const std::string& s : snippets) script += s;
  const ProgramResult r = RunBuiltProgram("/bin/bash", {"-e", "-c", script},
                                          {{"ZEL_SYSTEM_PROFILE", std::nullopt},
                                           {"ZEL_USER_PROFILE", std::nullopt},
                                           {"ZEL_CODEPAGE", std::nullopt},
                                           {"PATH", std::string("/usr/bin:/bin")}},
                                          clone.path.string());
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* shown :
       {"6 converted (dry run: nothing written)\n", "\n6 converted\n", "\n6 already classic\n",
        "\n6 sound\n", "\n3 moved (dry run: nothing written)\n", "\n3 moved\n", "\n3 unchanged\n",
        "clients/c3/ZEL/ZELSYINI.20: D:\\ZEL\\BLUE.BMP\n",
        "clients/c1/ZEL/ZELINI.20: Helv\nclients/c2/ZEL/ZELINI.20: Helv\n"
        "clients/c3/ZEL/ZELINI.20: Helv\n3 read\n",
        "\nD:\\ZEL\\RED.BMP\n"}) {
    EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << r.out;
  }
  EXPECT_EQ(Names(clone.path), (std::set<std::string>{"build", "examples"}));
}

// The transcripts of the README's "### prftool" section: indented blocks of "$ COMMAND"
// lines, each followed by the lines it prints (standard output and error together).
struct TranscriptStep {
  std::string command;
  std::string output;
};

std::vector<TranscriptStep> PrftoolTranscript(const std::string& readme) {
  std::ifstream in(readme);
  std::vector<TranscriptStep> steps;
  std::string line;
  bool inSection = false;
  bool inStep = false;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0) {
      inSection = line == "### prftool";
      inStep = false;
    }
    if (!inSection) continue;
    if (line.rfind("    $ ", 0) == 0) {
      steps.push_back({line.substr(6), ""});
      inStep = true;
    } else if (inStep && line.rfind("    ", 0) == 0) {
      steps.back().output += line.substr(4) + "\n";
    } else {
      inStep = false;
    }
  }
  return steps;
}

// Each command of the transcripts, run in order in one shell from the top of a tree laid out
// like the clone, prints exactly the lines the README shows under it.
TEST(ReadmeWorkflows, PrftoolTranscriptsPrintWhatTheReadmeShows) {
  const std::vector<TranscriptStep> steps =
      PrftoolTranscript(std::string(PROFKIT_SOURCE_DIR) + "/README.md");
  ASSERT_GT(steps.size(), 20u);

  TempDir clone;
  ASSERT_FALSE(clone.path.empty());
  LayOutLikeTheClone(clone);
  const std::string marker = "@@step@@";
  std::string script;
  for (const TranscriptStep& step : steps) {
    script += "echo " + marker + "\n{ " + step.command + "\n} 2>&1\n";
  }
  const ProgramResult r = RunBuiltProgram("/bin/bash", {"-c", script},
                                          {{"ZEL_SYSTEM_PROFILE", std::nullopt},
                                           {"ZEL_USER_PROFILE", std::nullopt},
                                           {"ZEL_CODEPAGE", std::nullopt},
                                           {"ZEL_VERSION", std::nullopt},
                                           {"PATH", std::string("/usr/bin:/bin")}},
                                          clone.path.string());
  ASSERT_EQ(r.err, "");
  std::vector<std::string> outputs;
  for (size_t at = r.out.find(marker + "\n"); at != std::string::npos;) {
    const size_t from = at + marker.size() + 1;
    at = r.out.find(marker + "\n", from);
    outputs.push_back(r.out.substr(from, at == std::string::npos ? std::string::npos : at - from));
  }
  ASSERT_EQ(outputs.size(), steps.size()) << r.out;
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(outputs[i], steps[i].output) << "$ " << steps[i].command;
  }
}

}  // namespace

}  // namespace profkit
