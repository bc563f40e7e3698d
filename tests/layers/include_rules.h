// The include-graph check: every `#include "..."` of the project held to the layer table of
// docs/design.md (its "## Layers" section), the one place the allowed uses are written.
//
// The table: each row names one or more keys in its first column (a folder such as
// `profile/store/`, or a single file such as `profile/service/profile_service.h`) and, in
// its "may use" column, the keys of the rows its files may include, each in backticks
// (only backticked words holding a "/" count); "any folder" allows every include. A file
// belongs to the row of the longest key that is the file itself or a folder holding it, so
// a subfolder belongs to its folder's row unless it has a row of its own.
//
// A quoted include is looked up as the build's include path finds it: beside the including
// file, then from the project's root, include/ and tests/; a header the build generates is
// found by its template (NAME.in, the one file of the project whose path ends so).
// Angle-bracket includes are the system's and libraries' and are not checked.
//
// Everything here works on the text and file list it is given; it reads no file itself.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace profkit {

struct LayerRow {
  std::vector<std::string> keys;    // folders ("x/" or "x/y/") or files
  std::vector<std::string> mayUse;  // keys of other rows
  bool anyFolder = false;
};

struct LayerTable {
  std::vector<LayerRow> rows;
  std::vector<std::string> problems;  // a malformed table: no table, a may-use key of no row
};

LayerTable ParseLayerTable(std::string_view markdown);

// The row a project path belongs to and the key it matched; nullptr when none holds it.
const LayerRow* RowOf(const LayerTable& table, std::string_view path, std::string* key);

// The project's files (paths relative to the root, "/"-separated) and their text; only
// sources and headers need text, every file counts for looking an include up.
using ProjectFiles = std::map<std::string, std::string>;

// One line per include the table forbids, per include that names no file of the project,
// and per source file that belongs to no row, each naming the file and line, the include
// and the rule it breaks. Empty when the project keeps to the table.
std::vector<std::string> CheckIncludes(const LayerTable& table, const ProjectFiles& files);

}  // namespace profkit
