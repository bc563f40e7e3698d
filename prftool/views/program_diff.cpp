/*
 * Compares two program lists by title and renders the differences as text lines or as a JSON
 * array. DiffProgramLists makes the flat list of ProgramChange records, with CompareProgram adding
 * one record per differing field of a matched program. FormatProgramChangesText and
 * AppendProgramChangesJson only read that list and keep its order, so both forms report the same
 * changes. The kind of a record decides which of its other fields they use.
 */
#include "prftool/views/program_diff.h"

#include "access/text_escape.h"

namespace profkit {

namespace {

// With repeated titles the first group wins. The pointer goes into view and is good only while
// that list is alive and unchanged.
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

// Position, size and flags form one string, so a window both moved and resized is reported as a
// single change.
std::string Window(const ProgramView& p) {
  return std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(p.width) + "x" +
         std::to_string(p.height) + " " + WindowFlagNames(p.windowFlags);
}

void CompareProgram(const std::string& group, const ProgramView& a, const ProgramView& b,
                    std::vector<ProgramChange>* out) {
  // Values are compared in the form in which they are shown, so two categories with the same
  // CategoryName count as equal. The order of this table is the order of the reported changes. The
  // title is absent because it is what matched the two programs.
  const struct {
    const char* field;
    std::string old, now;
    bool quoted;
  } fields[] = {
      {"program", a.program, b.program, true},
      {"parameters", a.parameters, b.parameters, true},
      {"directory", a.directory, b.directory, true},
      {"icon", a.icon, b.icon, true},
      {"category", CategoryName(a.category), CategoryName(b.category), false},
      {"visibility", std::to_string(a.visibility), std::to_string(b.visibility), false},
      {"window", Window(a), Window(b), false},
  };
  for (const auto& f : fields) {
    if (f.old == f.now) continue;
    ProgramChange c;
    c.kind = ProgramChangeKind::kChange;
    c.group = group;
    c.title = a.title;
    c.field = f.field;
    c.old = f.old;
    c.now = f.now;
    c.quoted = f.quoted;
    out->push_back(std::move(c));
  }
}

// A text member: the text when it is valid UTF-8, else its bytes as KEYHex.
void JsonText(JsonWriter* w, const std::string& key, const std::string& text) {
  // JsonString would replace invalid bytes with U+FFFD, and two different texts could then look
  // alike; hex keeps them apart.
  if (IsValidUtf8(text)) {
    JsonKey(w, key);
    JsonString(w, text);
  } else {
    JsonKey(w, key + "Hex");
    JsonString(w, HexEncode(text));
  }
}

ProgramChange Change(ProgramChangeKind kind, const std::string& group,
                     const std::string& title = "", const std::string& program = "") {
  // Serves the add and remove kinds; field, old, now and quoted keep their defaults, which the
  // formatters do not read for these kinds.
  ProgramChange c;
  c.kind = kind;
  c.group = group;
  c.title = title;
  c.program = program;
  return c;
}

const char* KindName(ProgramChangeKind kind) {
  switch (kind) {
    case ProgramChangeKind::kAddGroup:
      return "add-group";
    case ProgramChangeKind::kRemoveGroup:
      return "remove-group";
    case ProgramChangeKind::kAddProgram:
      return "add-program";
    case ProgramChangeKind::kRemoveProgram:
      return "remove-program";
    case ProgramChangeKind::kChange:
      return "change-program";
  }
  return "";
}

}  // namespace

std::vector<ProgramChange> DiffProgramLists(const ProgramListView& a, const ProgramListView& b) {
  std::vector<ProgramChange> out;
  for (const GroupView& g : a.groups) {
    if (FindGroup(b, g.title) == nullptr) {
      out.push_back(Change(ProgramChangeKind::kRemoveGroup, g.title));
    }
  }
  for (const GroupView& g : b.groups) {
    if (FindGroup(a, g.title) == nullptr) {
      out.push_back(Change(ProgramChangeKind::kAddGroup, g.title));
    }
  }
  for (const GroupView& ga : a.groups) {
    // Null when the group is only in A. Its programs are then reported one by one as well: a
    // removed group with two programs gives three changes, one for the group and two for the
    // programs.
    const GroupView* gb = FindGroup(b, ga.title);
    for (const ProgramView& p : ga.programs) {
      // Programs are looked up only within the group of the same title, so one moved to another
      // group shows as a removal and an addition. A changed title has the same effect.
      const ProgramView* q = gb != nullptr ? FindProgram(*gb, p.title) : nullptr;
      if (q == nullptr) {
        out.push_back(Change(ProgramChangeKind::kRemoveProgram, ga.title, p.title));
      } else {
        CompareProgram(ga.title, p, *q, &out);
      }
    }
  }
  for (const GroupView& gb : b.groups) {
    const GroupView* ga = FindGroup(a, gb.title);
    for (const ProgramView& p : gb.programs) {
      // Matched programs were compared in the pass over A, so this pass only adds. The programs of
      // a new group are listed too, after the add-group change made earlier.
      if (ga != nullptr && FindProgram(*ga, p.title) != nullptr) continue;
      out.push_back(Change(ProgramChangeKind::kAddProgram, gb.title, p.title, p.program));
    }
  }
  return out;
}

std::string FormatProgramChangesText(const std::vector<ProgramChange>& changes) {
  std::string out;
  for (const ProgramChange& c : changes) {
    // Built for every change but used only by the program kinds; the title is empty for a group.
    const std::string heading = "program " + CQuoted(c.group) + " / " + CQuoted(c.title);
    switch (c.kind) {
      case ProgramChangeKind::kRemoveGroup:
        out += "- group " + CQuoted(c.group) + "\n";
        break;
      case ProgramChangeKind::kAddGroup:
        out += "+ group " + CQuoted(c.group) + "\n";
        break;
      case ProgramChangeKind::kRemoveProgram:
        out += "- " + heading + "\n";
        break;
      case ProgramChangeKind::kAddProgram:
        out += "+ " + heading + ": " + CQuoted(c.program) + "\n";
        break;
      case ProgramChangeKind::kChange:
        // Only the text fields are C-quoted; the others are already keywords or numbers. A changed
        // visibility reads like: visibility 1 -> 2.
        out += "~ " + heading + ": " + c.field + " " + (c.quoted ? CQuoted(c.old) : c.old) +
               " -> " + (c.quoted ? CQuoted(c.now) : c.now) + "\n";
        break;
    }
  }
  return out;
}

void AppendProgramChangesJson(JsonWriter* w, const std::vector<ProgramChange>& changes) {
  JsonBeginArray(w);
  for (const ProgramChange& c : changes) {
    JsonBeginObject(w);
    JsonKey(w, "change");
    JsonString(w, KindName(c.kind));
    JsonText(w, "group", c.group);
    // Leaves the member out for groups, so a reader does not mistake an empty title for that of a
    // program.
    if (c.kind != ProgramChangeKind::kAddGroup && c.kind != ProgramChangeKind::kRemoveGroup) {
      JsonText(w, "title", c.title);
    }
    if (c.kind == ProgramChangeKind::kAddProgram) JsonText(w, "program", c.program);
    if (c.kind == ProgramChangeKind::kChange) {
      JsonKey(w, "field");
      JsonString(w, c.field);
      // Each side picks its own form, so a change may hold "old" beside "newHex". A visibility
      // comes out as a JSON string, because the record keeps its values as text.
      JsonText(w, "old", c.old);
      JsonText(w, "new", c.now);
    }
    JsonEndObject(w);
  }
  JsonEndArray(w);
}

std::string FormatProgramListDiff(const ProgramListView& a, const ProgramListView& b) {
  return FormatProgramChangesText(DiffProgramLists(a, b));
}

}  // namespace profkit
