// The table of subcommands (prftool/cli/subcommand_table.h) against what tells users about
// them: the bash completion (driven in a real bash), the man page's synopsis and its entry
// per subcommand, and each row's own help text. Every subcommand and each of its options
// appears in each of them, and nothing else does.
#include "prftool/cli/subcommand_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

using Names = std::set<std::string>;

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Names OptionsOf(const Subcommand& c) {
  Names names;
  for (const ToolOptionSpec& o : ToolOptions()) {
    if (c.options.Has(o.option)) names.insert(std::string(o.spelling));
  }
  return names;
}

Names SubcommandNames() {
  Names names;
  for (const Subcommand& c : Subcommands()) names.insert(std::string(c.name));
  return names;
}

std::string Joined(const Names& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : " ") + n;
  return s;
}

// The options spelled in text: "--word" and "-x" (a dash, one letter or digit, and no more
// of a word). unescape: the text is roff, where a dash is written "\-".
Names OptionsIn(std::string text, bool roff) {
  if (roff) text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  // Roff's font changes (\fB, \fR, \fI) and quotes sit around words.
  text = std::regex_replace(text, std::regex(R"(\\f[BRI])"), " ");
  Names names;
  const std::regex option(R"((^|[^A-Za-z0-9-])(--[a-z]+(?:-[a-z]+)*|-[a-z0-9])(?![A-Za-z0-9-]))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it) {
    names.insert((*it)[2]);
  }
  return names;
}

// The lines of a section of the man page, from ".SH NAME" to the next ".SH".
std::vector<std::string> ManSection(const std::string& page, const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream in(page);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH ", 0) == 0) {
      inside = line == ".SH " + name;
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

const std::string kManPage = PROFKIT_SOURCE_DIR "/docs/prftool.1";
const std::string kCompletion = PROFKIT_SOURCE_DIR "/completion/profkit.bash";

TEST(SubcommandTable, CompletionOffersEverySubcommandAndExactlyItsOptions) {
  // One bash: the completion sourced, then for the first word and for "prftool SUB -" the
  // candidates the completion function leaves, one line "WORDS: c1 c2 ..." each.
  std::string script = "source '" + kCompletion +
                       "'\n"
                       "ask() { COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1));\n"
                       "  COMPREPLY=(); _profkit_prftool prftool \"${COMP_WORDS[COMP_CWORD]}\";\n"
                       "  printf '%s:' \"$2\"; printf ' %s' $(printf '%s\\n' \"${COMPREPLY[@]}\" "
                       "| LC_ALL=C sort); echo; }\n"
                       "ask prftool ''\n";
  for (const Subcommand& c : Subcommands()) script += "ask prftool " + std::string(c.name) + " -\n";
  TempDir dir;
  const ProgramResult r = RunBuiltProgram("/bin/bash", {"-c", script}, {}, dir.path);
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  std::map<std::string, Names> offered;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(':');
    ASSERT_NE(colon, std::string::npos) << line;
    std::istringstream words(line.substr(colon + 1));
    Names& names = offered[line.substr(0, colon)];
    for (std::string w; words >> w;) names.insert(w);
  }
  Names first = SubcommandNames();
  first.insert("--help");
  EXPECT_EQ(Joined(offered[""]), Joined(first)) << "the subcommands completed";
  for (const Subcommand& c : Subcommands()) {
    Names expected = OptionsOf(c);
    expected.insert("--help");
    EXPECT_EQ(Joined(offered[std::string(c.name)]), Joined(expected))
        << "the options completed for prftool " << c.name << " -";
  }
}

TEST(SubcommandTable, ManPageSynopsisHasOneLineASubcommandWithItsOptions) {
  // Each synopsis line is ".B prftool NAME" and its arguments, up to ".br".
  std::map<std::string, Names> options;
  std::string block;
  const auto endBlock = [&] {
    if (block.empty()) return;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(block, m, std::regex(R"(^\.B prftool (\S+))")))
        << "a synopsis line that is not a command: " << block;
    const std::string name = m[1];
    // One command a line: a second "prftool" is a line that runs into the next.
    EXPECT_EQ(block.find("prftool", m.position(0) + m.length(0)), std::string::npos)
        << "synopsis lines run together: " << block;
    if (name[0] != '\\') {  // \-\-help and \-\-version, the program's own
      const Names found = OptionsIn(block.substr(m.length(0)), true);
      options[name].insert(found.begin(), found.end());
    }
    block.clear();
  };
  for (const std::string& line : ManSection(ReadText(kManPage), "SYNOPSIS")) {
    if (line == ".br") {
      endBlock();
    } else {
      block += line + "\n";
    }
  }
  endBlock();
  Names named;
  for (const auto& [name, _] : options) named.insert(name);
  EXPECT_EQ(Joined(named), Joined(SubcommandNames()));
  for (const Subcommand& c : Subcommands()) {
    EXPECT_EQ(Joined(options[std::string(c.name)]), Joined(OptionsOf(c)))
        << "the synopsis of " << c.name;
  }
}

TEST(SubcommandTable, ManPageHasAnEntryASubcommandHeadedWithItsOptions) {
  // Each entry of SUBCOMMANDS is a ".TP" whose heading, the next line, starts with the
  // subcommand's name. help has none: the synopsis and the description say it.
  const std::vector<std::string> lines = ManSection(ReadText(kManPage), "SUBCOMMANDS");
  std::map<std::string, Names> options;
  const Names names = SubcommandNames();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    if (!std::regex_search(lines[i], m, std::regex(R"(^\.BI "(\w+)[ "])"))) continue;
    const std::string name = m[1];
    if (names.count(name) == 0) continue;
    EXPECT_TRUE(i > 0 && lines[i - 1] == ".TP")
        << "the entry of " << name << " does not start a paragraph of its own (.TP)";
    const Names found = OptionsIn(lines[i].substr(m.length(0)), true);
    options[name].insert(found.begin(), found.end());
  }
  for (const Subcommand& c : Subcommands()) {
    if (c.name == "help") continue;
    ASSERT_EQ(options.count(std::string(c.name)), 1u) << "no entry for " << c.name;
    EXPECT_EQ(Joined(options[std::string(c.name)]), Joined(OptionsOf(c)))
        << "the heading of " << c.name;
  }
  EXPECT_EQ(options.size(), names.size() - 1);
}

TEST(SubcommandTable, HelpTextsNameExactlyTheOptionsOfTheirRow) {
  // A row's usage lines and its summary in the overview spell exactly its options.
  const std::string overview = OverviewHelp();
  for (const Subcommand& c : Subcommands()) {
    const std::string name(c.name);
    std::string usage;
    std::istringstream help{std::string(c.help)};
    for (std::string line; std::getline(help, line);) {
      if (line.rfind("usage: prftool " + name, 0) == 0 ||
          line.rfind("       prftool " + name, 0) == 0) {
        usage += line + "\n";
      }
    }
    ASSERT_FALSE(usage.empty()) << "no usage line in the help of " << name;
    EXPECT_EQ(Joined(OptionsIn(usage, false)), Joined(OptionsOf(c))) << "the usage of " << name;
    // The summary: the words before the description, which starts after two blanks.
    std::string synopsis;
    std::istringstream summary{std::string(c.summary)};
    for (std::string line; std::getline(summary, line);) {
      const size_t gap = line.find("  ", 2);
      synopsis += line.substr(0, gap) + "\n";
    }
    EXPECT_EQ(Joined(OptionsIn(synopsis, false)), Joined(OptionsOf(c)))
        << "the summary of " << name;
    EXPECT_NE(overview.find(c.summary), std::string::npos) << name;
    EXPECT_EQ(SubcommandHelp(name), c.help);
  }
  EXPECT_EQ(SubcommandHelp("frob"), "");
}

}  // namespace

}  // namespace profkit
