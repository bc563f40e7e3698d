#include "prftool/views/program_diff.h"

#include "access/text_escape.h"

namespace {

const GroupView* FindGroup(const ProgramListView& view, const std::string& title) {
  for (const GroupView& g : view.groups) {
    if (g.title == title) return &g;
  }
  return nullptr;
}

const ProgramView* FindProgram(const GroupView& group, const std::string& title) {
  for (const ProgramView& p : group.programs) {
    if (p.title == title) return &p;
  }
  return nullptr;
}

std::string Window(const ProgramView& p) {
  return std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(p.width) + "x" +
         std::to_string(p.height) + " " + WindowFlagNames(p.windowFlags);
}

void CompareProgram(const std::string& heading, const ProgramView& a, const ProgramView& b,
                    std::string* out) {
  const struct {
    const char* field;
    std::string old, now;
  } fields[] = {
      {"program", CQuoted(a.program), CQuoted(b.program)},
      {"parameters", CQuoted(a.parameters), CQuoted(b.parameters)},
      {"directory", CQuoted(a.directory), CQuoted(b.directory)},
      {"icon", CQuoted(a.icon), CQuoted(b.icon)},
      {"category", CategoryName(a.category), CategoryName(b.category)},
      {"visibility", std::to_string(a.visibility), std::to_string(b.visibility)},
      {"window", Window(a), Window(b)},
  };
  for (const auto& f : fields) {
    if (f.old != f.now)
      *out += "~ " + heading + ": " + f.field + " " + f.old + " -> " + f.now + "\n";
  }
}

}  // namespace

std::string FormatProgramListDiff(const ProgramListView& a, const ProgramListView& b) {
  std::string out;
  for (const GroupView& g : a.groups) {
    if (FindGroup(b, g.title) == nullptr) out += "- group " + CQuoted(g.title) + "\n";
  }
  for (const GroupView& g : b.groups) {
    if (FindGroup(a, g.title) == nullptr) out += "+ group " + CQuoted(g.title) + "\n";
  }
  for (const GroupView& ga : a.groups) {
    const GroupView* gb = FindGroup(b, ga.title);
    for (const ProgramView& p : ga.programs) {
      const std::string heading = "program " + CQuoted(ga.title) + " / " + CQuoted(p.title);
      const ProgramView* q = gb != nullptr ? FindProgram(*gb, p.title) : nullptr;
      if (q == nullptr) {
        out += "- " + heading + "\n";
      } else {
        CompareProgram(heading, p, *q, &out);
      }
    }
  }
  for (const GroupView& gb : b.groups) {
    const GroupView* ga = FindGroup(a, gb.title);
    for (const ProgramView& p : gb.programs) {
      if (ga != nullptr && FindProgram(*ga, p.title) != nullptr) continue;
      out += "+ program " + CQuoted(gb.title) + " / " + CQuoted(p.title) + ": " +
             CQuoted(p.program) + "\n";
    }
  }
  return out;
}
