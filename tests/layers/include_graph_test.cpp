// The project's includes against the layer table of docs/design.md, and the checker itself
// on small trees that show each rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "layers/include_rules.h"

namespace profkit {

namespace {

// A table in the shape of docs/design.md's.
constexpr char kTable[] = R"(# Design

## Layers

Some words first.

| folder | CMake target | holds | may use |
|---|---|---|---|
| `format/` | `format` | layouts | nothing |
| `host/` | `host` | the host | `format/` |
| `profile/store/` | `profile_store` | the store | `format/`, `host/` |
| `profile/service/` | `profile_service` | the inside | `profile/store/`, `host/`, `profile/service/door.h` |
| `profile/service/door.h` | | the door | `profile/service/` |
| `prftool/` | program | the tool; its subfolders too | `profile/service/door.h`, `host/` (the `prftool_cli` part) |
| `dpysetup/`, `prflift/` | programs | two programs | `host/` only |
| `include/profkit/` | `profkit` | public headers | nothing |
| `tests/` | | tests | any folder |

## Seams

| folder | may use |
|---|---|
| `elsewhere/` | `format/` |
)";

ProjectFiles Tree(std::initializer_list<std::pair<const std::string, std::string>> files) {
  ProjectFiles tree(files);
  // The headers every case may name.
  for (const char* h : {"format/layout.h", "host/file.h", "profile/store/io.h",
                        "profile/service/state.h", "profile/service/door.h", "prftool/cli.h",
                        "prflift/copies.h", "include/profkit/profile.h"}) {
    tree.emplace(h, "");
  }
  return tree;
}

std::vector<std::string> Check(const ProjectFiles& tree) {
  return CheckIncludes(ParseLayerTable(kTable), tree);
}

TEST(LayerTable, ReadsTheFirstTableOfTheLayersSection) {
  const LayerTable table = ParseLayerTable(kTable);
  ASSERT_TRUE(table.problems.empty()) << table.problems.front();
  ASSERT_EQ(table.rows.size(), 9u);  // the Seams table is not part of it
  EXPECT_EQ(table.rows[0].keys, std::vector<std::string>{"format/"});
  EXPECT_TRUE(table.rows[0].mayUse.empty());
  // Backticked words without a "/" (a target's name) are no keys.
  EXPECT_EQ(table.rows[5].mayUse, (std::vector<std::string>{"profile/service/door.h", "host/"}));
  EXPECT_EQ(table.rows[6].keys, (std::vector<std::string>{"dpysetup/", "prflift/"}));
  EXPECT_TRUE(table.rows[8].anyFolder);
  EXPECT_FALSE(table.rows[7].anyFolder);
}

TEST(LayerTable, AMalformedTableIsAProblem) {
  struct Case {
    const char* name;
    std::string markdown;
    std::string problem;  // a part of the one problem expected
  };
  const Case cases[] = {
      {"no section", "# Design\n\n| folder | may use |\n|---|---|\n| `a/` | nothing |\n",
       "no layer table"},
      {"no may-use column", "## Layers\n\n| folder | holds |\n|---|---|\n| `a/` | x |\n",
       "columns folder and may use"},
      {"a use of no row", "## Layers\n\n| folder | may use |\n|---|---|\n| `a/` | `b/` |\n",
       "row a/ may use b/, which is no row"},
      {"a row without folder", "## Layers\n\n| folder | may use |\n|---|---|\n| a | nothing |\n",
       "names no folder"},
  };
  for (const Case& c : cases) {
    const LayerTable table = ParseLayerTable(c.markdown);
    ASSERT_EQ(table.problems.size(), 1u) << c.name;
    EXPECT_NE(table.problems[0].find(c.problem), std::string::npos)
        << c.name << ": " << table.problems[0];
    // A malformed table fails the check, whatever the files.
    EXPECT_EQ(CheckIncludes(table, Tree({})), table.problems) << c.name;
  }
}

TEST(IncludeGraph, AllowedIncludesPass) {
  EXPECT_EQ(
      Check(Tree({
          // Its own row, and rows its may-use names.
          {"profile/store/io.cpp", "#include \"profile/store/io.h\"\n#include \"host/file.h\"\n"},
          // The door by its own row; beside the file, as the compiler finds it.
          {"prftool/edit.cpp", "#include \"profile/service/door.h\"\n#include \"cli.h\"\n"},
          // A subfolder is its folder's.
          {"prftool/commands/get.cpp", "  #  include \"prftool/cli.h\"\n"},
          // The door's own row may use the folder it stands in.
          {"profile/service/door.cpp", "#include \"profile/service/door.h\"\n"},
          // Tests may use anything; angle brackets are not looked at.
          {"tests/x_test.cpp", "#include \"profile/service/state.h\"\n#include <gtest/gtest.h>\n"},
          // A generated header is its template's.
          {"host/version.h.in", ""},
          {"host/run.cpp", "#include \"version.h\"\n"},
      })),
      std::vector<std::string>{});
}

TEST(IncludeGraph, EachForbiddenIncludeIsOneLineNamingFileIncludeAndRule) {
  struct Case {
    const char* name;
    std::string file;
    std::string text;
    std::string line;  // the whole line expected
  };
  const Case cases[] = {
      {"a lower layer includes a program", "profile/store/io.cpp",
       "// io\n#include \"prftool/cli.h\"\n",
       "profile/store/io.cpp:2: #include \"prftool/cli.h\": profile/store/ may not use prftool/ "
       "(prftool/cli.h); docs/design.md, Layers: profile/store/ may use format/, host/"},
      {"a program goes around the door", "prftool/commands/get.cpp",
       "#include \"profile/service/state.h\"\n",
       "prftool/commands/get.cpp:1: #include \"profile/service/state.h\": prftool/ may not use "
       "profile/service/ (profile/service/state.h); docs/design.md, Layers: prftool/ may use "
       "profile/service/door.h, host/"},
      {"the bottom layer uses nothing", "format/layout.cpp", "#include \"host/file.h\"\n",
       "format/layout.cpp:1: #include \"host/file.h\": format/ may not use host/ (host/file.h); "
       "docs/design.md, Layers: format/ may use nothing"},
      {"two programs of one row share no code", "dpysetup/main.cpp",
       "#include \"prflift/copies.h\"\n",
       "dpysetup/main.cpp:1: #include \"prflift/copies.h\": dpysetup/ may not use prflift/ "
       "(prflift/copies.h); docs/design.md, Layers: dpysetup/ may use host/"},
      {"an include of no file", "host/file.cpp", "#include \"host/gone.h\"\n",
       "host/file.cpp:1: #include \"host/gone.h\": names no file of the project"},
      {"a folder without a row", "newlayer/x.cpp", "#include \"format/layout.h\"\n",
       "newlayer/x.cpp: belongs to no row of the layer table (docs/design.md, Layers)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Check(Tree({{c.file, c.text}})), std::vector<std::string>{c.line}) << c.name;
  }
}

// The project itself: every file of every top-level folder (the build trees and hidden
// folders aside), read from the source tree.
ProjectFiles ReadProject(const std::filesystem::path& root, std::vector<std::string>* folders) {
  ProjectFiles files;
  for (const auto& top : std::filesystem::directory_iterator(root)) {
    const std::string name = top.path().filename().string();
    if (!top.is_directory() || name.front() == '.' || name.rfind("build", 0) == 0) continue;
    folders->push_back(name + "/");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top.path())) {
      if (!entry.is_regular_file()) continue;
      const std::string path = entry.path().lexically_relative(root).generic_string();
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      files.emplace(path, text.str());
    }
  }
  return files;
}

TEST(IncludeGraph, TheProjectKeepsToTheTableOfDocsDesign) {
  const std::filesystem::path root = PROFKIT_SOURCE_DIR;
  std::ifstream doc(root / "docs" / "design.md");
  ASSERT_TRUE(doc.good()) << "docs/design.md not found under " << root;
  std::ostringstream markdown;
  markdown << doc.rdbuf();
  const LayerTable table = ParseLayerTable(markdown.str());
  std::vector<std::string> folders;
  const ProjectFiles files = ReadProject(root, &folders);
  ASSERT_GT(files.size(), 100u);

  std::string report;
  for (const std::string& line : CheckIncludes(table, files)) report += line + "\n";
  EXPECT_EQ(report, "");

  // The table names every top-level folder, by a row of its own or of a folder in it.
  for (const std::string& folder : folders) {
    const bool named = std::any_of(table.rows.begin(), table.rows.end(), [&](const LayerRow& r) {
      return std::any_of(r.keys.begin(), r.keys.end(),
                         [&](const std::string& k) { return k.rfind(folder, 0) == 0; });
    });
    EXPECT_TRUE(named) << folder << " is named by no row of docs/design.md's layer table";
  }
}

}  // namespace

}  // namespace profkit
