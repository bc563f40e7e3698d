/*
 * Parses a markdown layer table into rows of keys and holds the quoted includes of the project's
 * sources to it. ParseLayerTable goes through the text line by line and collects what is malformed
 * as messages in the table instead of throwing. CheckIncludes returns those messages alone when
 * there are any; otherwise it resolves each include to a project path, finds the row of both ends
 * with RowOf and compares the matched keys. Paths and keys are compared as plain text, so both
 * must be spelled relative to the root with "/".
 */
#include "layers/include_rules.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

namespace profkit {

namespace {

std::string Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return "";
  // A CRLF line keeps its "\r" after getline; cutting it here lets "## Layers\r" still equal the
  // heading.
  const size_t e = s.find_last_not_of(" \t\r");
  return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, '|')) cells.push_back(Trim(cell));
  // "| a | b |" splits into "", "a", "b": drop the empty cell before the first bar.
  if (!cells.empty() && cells.front().empty()) cells.erase(cells.begin());
  return cells;
}

// The backticked words of a cell that hold a "/": folder and file keys.
std::vector<std::string> Keys(const std::string& cell) {
  std::vector<std::string> keys;
  size_t at = 0;
  while ((at = cell.find('`', at)) != std::string::npos) {
    const size_t end = cell.find('`', at + 1);
    if (end == std::string::npos) break;
    std::string word = cell.substr(at + 1, end - at - 1);
    if (word.find('/') != std::string::npos) keys.push_back(word);
    // Steps past the closing backtick, which would otherwise open a false word made of the text
    // between two keys.
    at = end + 1;
  }
  return keys;
}

bool IsSource(const std::string& path) {
  for (const char* ext : {".h", ".hpp", ".cpp", ".cc", ".c"}) {
    const std::string_view e(ext);
    // The strict size test keeps the subtraction from wrapping below zero, and a path that is only
    // ".h" is no source.
    if (path.size() > e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0) {
      return true;
    }
  }
  return false;
}

// Works on the text alone: "layers/../host/a.h" becomes "host/a.h", the spelling the file map is
// keyed by.
std::string Normal(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().generic_string();
}

// Where the build's include path finds a quoted include of file; "" when nowhere.
std::string Resolve(const ProjectFiles& files, const std::string& file, const std::string& inc) {
  const std::string dir = std::filesystem::path(file).parent_path().generic_string();
  for (const std::string& root :
       {dir, std::string(), std::string("include"), std::string("tests")}) {
    // An empty root must not add its "/", or the candidate would be an absolute path that no key
    // matches.
    const std::string candidate = Normal(root.empty() ? inc : root + "/" + inc);
    if (files.count(candidate) != 0) return candidate;
  }
  std::string found;
  // The leading "/" makes the match a whole file name: for "version.h", "src/version.h.in" fits
  // but "src/myversion.h.in" does not.
  const std::string tail = "/" + inc + ".in";
  for (const auto& [path, text] : files) {
    const bool match =
        path == inc + ".in" || (path.size() > tail.size() &&
                                path.compare(path.size() - tail.size(), tail.size(), tail) == 0);
    if (!match) continue;
    if (!found.empty()) return "";  // two templates: ambiguous, not a generated header
    found = path;
  }
  // The template's own path is returned, so a generated header is judged by the row its template
  // belongs to.
  return found;
}

std::string Join(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : ", ") + w;
  return out.empty() ? "nothing" : out;
}

}  // namespace

LayerTable ParseLayerTable(std::string_view markdown) {
  LayerTable table;
  std::istringstream in{std::string(markdown)};
  std::string line;
  bool inSection = false;
  bool inTable = false;
  size_t mayUseColumn = std::string::npos;
  while (std::getline(in, line)) {
    // A "### " heading does not match, so subsections stay inside the section.
    if (line.rfind("## ", 0) == 0) {
      if (inSection) break;
      inSection = Trim(line) == "## Layers";
      continue;
    }
    if (!inSection) continue;
    if (line.rfind("|", 0) != 0) {
      if (inTable) break;  // the first table of the section only
      continue;
    }
    const std::vector<std::string> cells = Cells(line);
    if (!inTable) {
      inTable = true;
      const auto it = std::find(cells.begin(), cells.end(), "may use");
      if (cells.empty() || cells.front() != "folder" || it == cells.end()) {
        table.problems.push_back("the layer table's header needs the columns folder and may use");
        return table;
      }
      mayUseColumn = static_cast<size_t>(it - cells.begin());
      continue;
    }
    if (cells.empty() || cells.front().rfind("---", 0) == 0) continue;  // the rule line
    LayerRow row;
    row.keys = Keys(cells.front());
    if (row.keys.empty()) {
      table.problems.push_back("a row of the layer table names no folder: " + line);
      continue;
    }
    // A row too short for this column keeps an empty mayUse, which allows includes within its own
    // key only.
    if (mayUseColumn < cells.size()) {
      row.anyFolder = cells[mayUseColumn].rfind("any folder", 0) == 0;
      row.mayUse = Keys(cells[mayUseColumn]);
    }
    table.rows.push_back(std::move(row));
  }
  if (!inTable) {
    table.problems.push_back("no layer table under \"## Layers\"");
    return table;
  }
  // Done after all rows are read, because a row may name one further down.
  for (const LayerRow& row : table.rows) {
    for (const std::string& use : row.mayUse) {
      const bool known = std::any_of(table.rows.begin(), table.rows.end(), [&](const LayerRow& r) {
        return std::find(r.keys.begin(), r.keys.end(), use) != r.keys.end();
      });
      if (!known) {
        table.problems.push_back("row " + row.keys.front() + " may use " + use +
                                 ", which is no row of the table");
      }
    }
  }
  return table;
}

// The result points into table.rows, so it is valid only while the table lives unchanged; key is
// left untouched when nothing matches.
const LayerRow* RowOf(const LayerTable& table, std::string_view path, std::string* key) {
  const LayerRow* best = nullptr;
  size_t bestLength = 0;
  for (const LayerRow& row : table.rows) {
    for (const std::string& k : row.keys) {
      const bool folder = !k.empty() && k.back() == '/';
      const bool holds = folder ? path.substr(0, k.size()) == k : path == k;
      // For "profile/store/a.h" the key "profile/store/" (14) beats "profile/" (8) in either
      // order; of equal keys the first row wins.
      if (holds && k.size() > bestLength) {
        best = &row;
        bestLength = k.size();
        if (key != nullptr) *key = k;
      }
    }
  }
  return best;
}

std::vector<std::string> CheckIncludes(const LayerTable& table, const ProjectFiles& files) {
  std::vector<std::string> out = table.problems;
  if (!out.empty()) return out;
  // The backslash before the last quote keeps the group's ")" and that quote from ending the raw
  // string.
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  for (const auto& [file, text] : files) {
    if (!IsSource(file)) continue;
    std::string fromKey;
    const LayerRow* from = RowOf(table, file, &fromKey);
    if (from == nullptr) {
      out.push_back(file + ": belongs to no row of the layer table (docs/design.md, Layers)");
      continue;
    }
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch m;
      if (!std::regex_search(line, m, kInclude)) continue;
      const std::string inc = m[1];
      const std::string where = file + ":" + std::to_string(number) + ": #include \"" + inc + "\"";
      const std::string target = Resolve(files, file, inc);
      if (target.empty()) {
        out.push_back(where + ": names no file of the project");
        continue;
      }
      std::string toKey;
      const LayerRow* to = RowOf(table, target, &toKey);
      // Keys are compared, not rows: two folders sharing a row still need each other in "may use".
      if (to == nullptr || toKey == fromKey || from->anyFolder) continue;
      if (std::find(from->mayUse.begin(), from->mayUse.end(), toKey) != from->mayUse.end()) {
        continue;
      }
      out.push_back(where + ": " + fromKey + " may not use " + toKey + " (" + target +
                    "); docs/design.md, Layers: " + fromKey + " may use " + Join(from->mayUse));
    }
  }
  return out;
}

}  // namespace profkit
