/*
 * Rebuilds definition records from the binary program list. ExportRcGroup looks the title up in
 * the root list, takes the group number from that entry, and walks the group's own list, fetching
 * one description record per program. Definition decodes a record and either returns a finished
 * line or gives a reason. The keyword tables are searched backwards, from stored value to word,
 * and StoredFlags replays the insert so that a state keyword can be chosen by its result.
 */
#include "prftool/rc_group.h"

#include <cstdint>

#include "access/profile_walk.h"
#include "access/text_escape.h"
#include "prftool/rc_export.h"
#include "proglist/list_entry.h"
#include "proglist/program_info.h"
#include "proglist/program_list_names.h"

namespace profkit {

namespace {

constexpr size_t kShortField = 59;  // a 60-byte field of the script reader
constexpr size_t kLongField = 259;  // a 260-byte field

struct Keyword {
  const char* word;
  uint8_t value;
};

// A value without a row here, such as 5 or 6, makes Definition refuse the program.
constexpr Keyword kCategories[] = {{"PROG_DEFAULT", 0},       {"PROG_FULLSCREEN", 1},
                                   {"PROG_WINDOWABLEVIO", 2}, {"PROG_VX", 3},
                                   {"PROG_VDM", 4},           {"PROG_WINDOWEDVDM", 7}};
constexpr Keyword kVisibilities[] = {
    {"SHE_VISIBLE", 0}, {"SHE_INVISIBLE", 1}, {"SHE_RESERVED", 255}};
// The window-state keywords with the state bits the script reader hands to the insert;
// "" for a window field with no state.
constexpr Keyword kStates[] = {{"", 0},
                               {"XYF_NOAUTOCLOSE", 8},
                               {"XYF_MINIMIZED", 4},
                               {"XYF_MAXIMIZED", 2},
                               {"XYF_INVISIBLE", 1}};

// Gives nullptr for a value the table lacks, and callers must test for it before they build a
// string from the word.
template <size_t N>
const char* WordOf(const Keyword (&table)[N], uint8_t value) {
  for (const Keyword& k : table) {
    if (k.value == value) return k.word;
  }
  return nullptr;
}

// The flags PROFGEN's insert stores for state bits and a window's position and size:
// the flags the compact insert makes of the state bits, then what every insert adds for a
// window with a position and keeps (the program list's client routines).
uint16_t StoredFlags(uint8_t state, const WindowSpec& w) {
  // Definition compares this result for equality with the stored flags, so a single differing bit
  // rules a keyword out.
  uint16_t flags = 0;
  if (state & 8) flags |= XYF_NOAUTOCLOSE;
  flags |= (state & 1) ? XYF_INVISIBLE : XYF_NORMAL;
  // Maximized is tested first and would win over minimized, but each row of kStates carries at
  // most one state bit.
  if (state & 2) {
    flags |= XYF_MAXIMIZED;
  } else if (state & 4) {
    flags |= XYF_MINIMIZED;
  } else {
    flags |= 0x1000;
  }
  if (w.x != 0 || w.y != 0) flags |= 0x0002;
  if (w.width != 0 || w.height != 0) flags |= 0x0001;
  // With any position or size set, state 0 and state 8 therefore give the same flags, and
  // Definition settles on the earlier row of kStates, the empty word.
  if (w.x != 0 || w.y != 0 || w.width != 0 || w.height != 0) flags |= XYF_NOAUTOCLOSE;
  // The bits 0x1000, 0x0002 and 0x0001 set above all lie inside this mask; whatever lies outside
  // it is dropped.
  return flags & 0x9C1F;
}

// A string_view must not be built from a null pointer, so an absent text becomes an empty one and
// ends up as an empty field.
std::string_view Text(const char* text) {
  return text != nullptr ? std::string_view(text) : std::string_view();
}

// The title of a stored list entry: its bytes before the first NUL, at most 60.
std::string_view EntryTitle(const uint8_t* entry) {
  // The view points into the entry's bytes, so the string that holds the list has to outlive it.
  return std::string_view(ListEntryTitle(entry), ListEntryTitleLength(entry));
}

// One program's definition record, or "" with *reason set.
std::string Definition(std::string_view group, const std::string& record, std::string* reason) {
  // The room grows with the record: the fixed part, twice the record's size, and 1024 bytes more.
  // size carries the buffer's length into FillProgramInfo and is then handed to DecodeProgramInfo,
  // which runs only if the fill returned 0.
  std::vector<uint8_t> buffer(PROGRAM_INFO_FIXED_SIZE + 2 * record.size() + 1024);
  auto size = static_cast<uint32_t>(buffer.size());
  ProgramInfo info;
  if (FillProgramInfo(reinterpret_cast<const uint8_t*>(record.data()),
                      static_cast<uint32_t>(record.size()), buffer.data(), &size) != 0 ||
      !DecodeProgramInfo(buffer.data(), size, &info)) {
    *reason = "its description record does not decode";
    // An empty result is the failure signal for ExportRcGroup. A finished record can't be mistaken
    // for one, as it always holds quotes and a line end.
    return {};
  }
  const char* category = WordOf(kCategories, info.category);
  const char* visibility = WordOf(kVisibilities, info.visibility);
  if (category == nullptr) {
    *reason = "category " + std::to_string(info.category) + " has no keyword";
    return {};
  }
  if (visibility == nullptr) {
    *reason = "visibility " + std::to_string(info.visibility) + " has no keyword";
    return {};
  }
  if (info.textList != nullptr && info.textList[0] != '\0') {
    *reason = "it holds a string list, which no field carries";
    return {};
  }
  // The order matters: the return statement below picks these texts by index, so moving a row
  // would put a text in another field.
  const struct {
    const char* name;
    std::string_view text;
    size_t most;
  } texts[] = {{"title", Text(info.title), kShortField},
               {"textD", Text(info.textD), kShortField},
               {"textA", Text(info.textA), kLongField},
               {"textC", Text(info.textC), kLongField},
               {"textB", Text(info.textB), kShortField}};
  for (const auto& t : texts) {
    if (t.text.size() > t.most) {
      *reason = std::string(t.name) + " is " + std::to_string(t.text.size()) +
                " bytes; a script keeps " + std::to_string(t.most);
      return {};
    }
  }
  // Each keyword's flags are worked out for this window and compared with the stored ones; the
  // first match wins. nullptr means no match, which must stay distinct from the empty word, a
  // valid state.
  const char* state = nullptr;
  for (const Keyword& k : kStates) {
    if (StoredFlags(k.value, info.window) == info.window.flags) {
      state = k.word;
      break;
    }
  }
  if (state == nullptr) {
    *reason = "window flags " + std::to_string(info.window.flags) + " come from no state keyword";
    return {};
  }
  // For x 10, y 20, width 300, height 200 and a minimized state the field reads "10 20 300 200
  // XYF_MINIMIZED"; with the empty word it ends in a blank.
  const WindowSpec& w = info.window;
  const std::string window = std::to_string(w.x) + " " + std::to_string(w.y) + " " +
                             std::to_string(w.width) + " " + std::to_string(w.height) + " " + state;
  // Ten fields, as many as the end record ExportRc writes after them. The third and eighth are
  // always empty.
  return RcField(group) + ", " + RcField(std::string(category) + " " + visibility) + ", \"\", " +
         RcField(texts[0].text) + ", " + RcField(texts[1].text) + ", " + RcField(texts[2].text) +
         ", " + RcField(texts[3].text) + ", \"\", " + RcField(texts[4].text) + ", " +
         RcField(window) + "\n";
}

}  // namespace

// A missing root list or an unknown title returns with found false and nothing in leftOut, so the
// caller has to look at found first.
RcGroup ExportRcGroup(const ProfileContents& contents, std::string_view title) {
  RcGroup result;
  std::string root;
  if (!FindValue(contents, "VX_ProgramList000", "ProgramEntry", &root)) return result;
  const auto* rootBytes = reinterpret_cast<const uint8_t*>(root.data());
  const uint8_t* entry = nullptr;
  // The division ignores a last entry that is cut short. If two groups share the title, the first
  // in the list is taken.
  for (size_t i = 0; i < root.size() / LIST_ENTRY_SIZE; ++i) {
    if (EntryTitle(ListEntryAt(rootBytes, i)) == title) {
      entry = ListEntryAt(rootBytes, i);
      break;
    }
  }
  if (entry == nullptr) return result;
  result.found = true;
  const std::string group = "group " + CQuoted(title);
  // found is already true here, so a title that exists but can't be written is told apart from an
  // unknown one. A stored title may have 60 bytes, one more than the field keeps.
  if (title.empty() || title.size() > kShortField || title.front() == ' ' || title.back() == ' ') {
    result.leftOut.push_back(group + ": a script cannot carry this title (1 to " +
                             std::to_string(kShortField) + " bytes, no blank at either end)");
    return result;
  }
  // Room for a name like VX_ProgramList000, which is 17 bytes, and its NUL.
  char appName[18];
  GroupAppName(DecodeListEntry(entry).groupNumber, appName);
  std::string list;
  // A list shorter than one entry counts as holding no programs, just like a missing one.
  if (!FindValue(contents, appName, "ProgramEntry", &list) || list.size() < LIST_ENTRY_SIZE) {
    result.leftOut.push_back(group +
                             ": holds no programs, and a script makes a group only "
                             "with its first program");
    return result;
  }
  const auto* listBytes = reinterpret_cast<const uint8_t*>(list.data());
  for (size_t i = 0; i < list.size() / LIST_ENTRY_SIZE; ++i) {
    const uint8_t* program = ListEntryAt(listBytes, i);
    const std::string what = group + " program " + CQuoted(EntryTitle(program));
    char keyName[12];
    PibKeyName(DecodeListEntry(program).entryNumber, keyName);
    std::string record;
    if (!FindValue(contents, appName, keyName, &record)) {
      result.leftOut.push_back(what + ": its description record " + keyName + " is missing");
      // One bad program doesn't stop the export; the others keep their order in records.
      continue;
    }
    std::string reason;
    const std::string line = Definition(title, record, &reason);
    if (line.empty()) {
      result.leftOut.push_back(what + ": " + reason);
    } else {
      result.records += line;
    }
  }
  return result;
}

}  // namespace profkit
