/*
 * Turns the applications and keys of a profile into a ProgramListView, then writes that view as
 * plain text or as JSON. ReadProgramListView walks from the root list to each group's list and
 * from there to each program's description record, looking values up by names it builds from the
 * numbers found on the way. The helpers above it do the lookups and decode lists and records. Data
 * that does not decode goes into the view's undecoded list and does not end the walk. Both
 * formatters read only the finished view, so they need neither the profile nor each other.
 */
#include "prftool/views/program_list_view.h"

#include <cstring>

#include "access/text_escape.h"
#include "prftool/views/json_writer.h"
#include "proglist/description_record.h"
#include "proglist/list_entry.h"
#include "proglist/program_category.h"
#include "proglist/program_list_names.h"
#include "proglist/window_record.h"

namespace profkit {

namespace {

// Returns a pointer into contents, not a copy, so it holds only while contents is alive and
// unchanged. nullptr stands for a missing application and a missing key alike; a key that exists
// with an empty value gives a non-null pointer.
const std::string* Value(const ProfileContents& contents, const std::string& app,
                         const std::string& key) {
  for (const ProfileApp& a : contents) {
    if (a.name != app) continue;
    for (const ProfileKey& k : a.keys) {
      if (k.name == key) return &k.value;
    }
    return nullptr;  // the service looks only in the first application of that name
  }
  return nullptr;
}

// Used where the key names themselves are the data; like Value, it takes the first application of
// the name and points into contents.
const ProfileApp* App(const ProfileContents& contents, const std::string& name) {
  for (const ProfileApp& a : contents) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

// The bytes of a span of a current description record, without the NUL.
std::string SpanText(const std::string& record, StringSpan span) {
  // A length of 0 means no string. Without this test the subtraction below would wrap and substr
  // would return everything from the offset to the end of the record.
  if (span.length == 0) return {};
  // The length counts the NUL: offset 40 with length 6 gives the five bytes 40 to 44. substr
  // throws for an offset past the end of the record, so spans are used only after the record has
  // decoded.
  return record.substr(span.offset, span.length - 1u);
}

// Decodes the entries of a stored list; false when its length is no multiple of 67.
bool Entries(const std::string& value, std::vector<ListEntry>* out) {
  // Checked before anything is appended, so a refused list leaves out untouched. 134 bytes give
  // two entries, 135 are refused, and an empty value is a valid list of none.
  if (value.size() % LIST_ENTRY_SIZE != 0) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
  for (size_t i = 0; i < value.size() / LIST_ENTRY_SIZE; ++i) {
    out->push_back(DecodeListEntry(ListEntryAt(bytes, i)));
  }
  return true;
}

// A title may fill its whole field with no NUL after it, so the scan is bounded by TITLE_MAX.
std::string EntryTitle(const ListEntry& e) {
  return std::string(e.title, strnlen(e.title, TITLE_MAX));
}

// Fills p from whichever of the two record forms the bytes have. On failure it sets *reason and
// returns with p unchanged, so p->described tells the caller which happened.
void Describe(const std::string& record, ProgramView* p, std::string* reason) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(record.data());
  const auto length = static_cast<uint32_t>(record.size());
  // Whatever this test does not recognize is tried as the older form, so a record that is neither
  // is reported as an older one.
  if (IsDiskPrgRecord(bytes, length)) {
    DiskPrgRecord r;
    if (!DecodeDiskPrgRecord(bytes, length, &r)) {
      *reason = "a description record (DISKPRG) whose header or strings do not decode";
      return;
    }
    const WindowSpec w = DecodeWindowSpec(r.window);
    p->category = r.category;
    p->visibility = r.visibility;
    p->program = SpanText(record, r.textA);
    p->parameters = SpanText(record, r.textD);
    p->directory = SpanText(record, r.textC);
    p->icon = SpanText(record, r.textB);
    p->x = w.x;
    p->y = w.y;
    p->width = w.width;
    p->height = w.height;
    p->windowFlags = w.flags;
  } else {
    Pib190Record r;
    if (!DecodePib190Record(bytes, length, &r)) {
      *reason = "an older description record that does not decode (" +
                std::to_string(record.size()) + " bytes)";
      return;
    }
    p->olderForm = true;
    p->category = r.category;
    p->visibility = r.visibility;
    p->program = r.textA;
    p->parameters = r.textD;
    p->directory = r.textC;
    // The icon comes as bytes with a length, so it is copied by count, and then a single trailing
    // NUL, if there is one, is dropped.
    p->icon.assign(reinterpret_cast<const char*>(r.textBBytes), r.textBLength);
    if (!p->icon.empty() && p->icon.back() == '\0') p->icon.pop_back();
    p->x = r.x;
    p->y = r.y;
    p->width = r.width;
    p->height = r.height;
    p->windowFlags = r.flags;
  }
  // Set last, past both early returns, so it vouches for all the fields above.
  p->described = true;
}

// The protected bit is worded only for groups: with bits 0 and 1 set, a group reads "invisible,
// protected" and a program just "invisible".
std::string Visibility(uint8_t v, bool group) {
  std::string s = (v & VISIBILITY_INVISIBLE_BIT) != 0 ? "invisible" : "visible";
  if (group) s += (v & VISIBILITY_PROTECTED_BIT) != 0 ? ", protected" : ", not protected";
  return s;
}

// A text member: the text when it is valid UTF-8, else its bytes as KEYHex.
void JsonText(JsonWriter* w, const std::string& key, const std::string& text) {
  // One of the two keys is written, not both, so a reader of the JSON has to look for "title" and
  // "titleHex".
  if (IsValidUtf8(text)) {
    JsonKey(w, key);
    JsonString(w, text);
  } else {
    JsonKey(w, key + "Hex");
    JsonString(w, HexEncode(text));
  }
}

// Each name gets an object of its own because a bare string in an array would have no key to carry
// the Hex ending.
void JsonNames(JsonWriter* w, const std::string& key, const std::vector<std::string>& names) {
  JsonKey(w, key);
  JsonBeginArray(w);
  for (const std::string& n : names) {
    JsonBeginObject(w);
    JsonText(w, "name", n);
    JsonEndObject(w);
  }
  JsonEndArray(w);
}

}  // namespace

std::string CategoryName(uint8_t category) {
  static const struct {
    uint8_t value;
    const char* name;
  } kNames[] = {{PROG_DEFAULT, "PROG_DEFAULT"},
                {PROG_FULLSCREEN, "PROG_FULLSCREEN"},
                {PROG_WINDOWABLEVIO, "PROG_WINDOWABLEVIO"},
                {PROG_VX, "PROG_VX"},
                {PROG_VDM, "PROG_VDM"},
                {PROG_GROUP, "PROG_GROUP"},
                {PROG_WINDOWEDVDM, "PROG_WINDOWEDVDM"},
                {PROG_RESERVED, "PROG_RESERVED"}};
  for (const auto& n : kNames) {
    if (n.value == category) return n.name;
  }
  return std::to_string(category);
}

std::string WindowFlagNames(uint16_t flags) {
  static const struct {
    uint16_t bit;
    const char* name;
  } kNames[] = {{XYF_NOAUTOCLOSE, "XYF_NOAUTOCLOSE"},
                {XYF_MAXIMIZED, "XYF_MAXIMIZED"},
                {XYF_MINIMIZED, "XYF_MINIMIZED"},
                {XYF_INVISIBLE, "XYF_INVISIBLE"},
                {XYF_NORMAL, "XYF_NORMAL"}};
  std::string out;
  // Holds the bits not yet named; what is left after the loop is shown in hex, so no set bit is
  // lost from the text.
  uint16_t rest = flags;
  for (const auto& n : kNames) {
    if ((flags & n.bit) == 0) continue;
    out += (out.empty() ? "" : "|") + std::string(n.name);
    rest = static_cast<uint16_t>(rest & ~n.bit);
  }
  if (rest != 0) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex = "0x";
    // Goes from the high digit to the low one and keeps leading zeros: a rest of 0x0040 is written
    // "0x0040".
    for (int shift = 12; shift >= 0; shift -= 4) hex += kHex[(rest >> shift) & 0xF];
    out += (out.empty() ? "" : "|") + hex;
  }
  return out.empty() ? "0" : out;
}

// The marker, autostart and auto-open parts are read even when there is no root list, so a view
// with present false can still hold data.
ProgramListView ReadProgramListView(const ProfileContents& contents) {
  ProgramListView view;
  // One buffer serves for the root's name and then for each group's. The undecoded entries copy it
  // into strings, so later reuse does not change them.
  char name[GROUP_APP_NAME_SIZE];
  GroupAppName(0, name);
  const std::string* root = Value(contents, name, PROGRAM_LIST_KEY);
  if (root != nullptr) {
    view.present = true;
    std::vector<ListEntry> groups;
    // On failure groups stays empty and the loop below does nothing, while present remains true:
    // the list exists but could not be read.
    if (!Entries(*root, &groups)) {
      view.undecoded.push_back(
          {name, PROGRAM_LIST_KEY,
           "the root list is " + std::to_string(root->size()) + " bytes, not a multiple of 67"});
    }
    for (const ListEntry& g : groups) {
      GroupView group;
      group.number = g.groupNumber;
      group.title = EntryTitle(g);
      group.category = g.category;
      group.visibility = g.visibility;
      // From here to the end of the iteration name is the group's application, which holds both
      // its list and its programs' description records.
      GroupAppName(g.groupNumber, name);
      std::vector<ListEntry> programs;
      const std::string* list = Value(contents, name, PROGRAM_LIST_KEY);
      // A group without a list is shown with no programs and is not reported; only a list of the
      // wrong length is.
      if (list != nullptr && !Entries(*list, &programs)) {
        view.undecoded.push_back(
            {name, PROGRAM_LIST_KEY,
             "the group list is " + std::to_string(list->size()) + " bytes, not a multiple of 67"});
      }
      for (const ListEntry& e : programs) {
        ProgramView p;
        p.entry = e.entryNumber;
        p.title = EntryTitle(e);
        char key[PIB_KEY_NAME_SIZE];
        PibKeyName(e.entryNumber, key);
        const std::string* record = Value(contents, name, key);
        // Stands when the key is missing; Describe replaces it when the record is there but does
        // not decode.
        std::string reason = "no description record";
        if (record != nullptr) Describe(*record, &p, &reason);
        // The program is still added below with its number and title, so it appears both in its
        // group and among the undecoded.
        if (!p.described) view.undecoded.push_back({name, key, reason});
        group.programs.push_back(std::move(p));
      }
      view.groups.push_back(std::move(group));
    }
  }
  // The key's presence alone counts as converted, even with an empty value.
  if (const std::string* marker = Value(contents, CONVERSION_MARKER_APP, CONVERSION_MARKER_KEY)) {
    view.converted = true;
    view.marker = *marker;
    if (!view.marker.empty() && view.marker.back() == '\0') view.marker.pop_back();
  }
  // Only the key names are taken; the values are not looked at.
  if (const ProfileApp* a = App(contents, AUTOSTART_APP)) {
    for (const ProfileKey& k : a->keys) view.autostart.push_back(k.name);
  }
  if (const ProfileApp* a = App(contents, AUTOOPEN_APP)) {
    for (const ProfileKey& k : a->keys) view.autoopen.push_back(k.name);
  }
  return view;
}

std::string FormatProgramsText(const ProgramListView& view) {
  std::string out;
  if (!view.present) out += "no program list\n";
  for (const GroupView& g : view.groups) {
    out += "group " + std::to_string(g.number) + " " + CQuoted(g.title) + ": " +
           CategoryName(g.category) + ", " + Visibility(g.visibility, true) + "\n";
    for (const ProgramView& p : g.programs) {
      out += "  program " + std::to_string(p.entry) + " " + CQuoted(p.title);
      // The remaining fields still have their defaults here, and printing them would pass zeros
      // off as stored data.
      if (!p.described) {
        out += ": no description that decodes\n";
        continue;
      }
      out += ": " + CategoryName(p.category) + ", " + Visibility(p.visibility, false) +
             (p.olderForm ? " (older record form)" : "") + "\n";
      out += "    program " + CQuoted(p.program) + "\n";
      out += "    parameters " + CQuoted(p.parameters) + "\n";
      out += "    working directory " + CQuoted(p.directory) + "\n";
      out += "    icon " + CQuoted(p.icon) + "\n";
      out += "    window x " + std::to_string(p.x) + " y " + std::to_string(p.y) + " width " +
             std::to_string(p.width) + " height " + std::to_string(p.height) + ", state " +
             WindowFlagNames(p.windowFlags) + "\n";
    }
  }
  out += view.converted ? "converted: " + CQuoted(view.marker) + "\n" : "not converted\n";
  for (const std::string& s : view.autostart) out += "autostart " + CQuoted(s) + "\n";
  for (const std::string& s : view.autoopen) out += "auto-open " + CQuoted(s) + "\n";
  for (const UndecodedView& u : view.undecoded) {
    // The reason is left unquoted because it is built in this code from fixed words and numbers,
    // whereas the application and key names may come from the profile's data.
    out += "does not decode: " + CQuoted(u.app) + " " + CQuoted(u.key) + ": " + u.reason + "\n";
  }
  return out;
}

std::string FormatProgramsJson(const ProgramListView& view) {
  JsonWriter w;
  JsonBeginObject(&w);
  JsonKey(&w, "format");
  JsonString(&w, "prftool-programs");
  JsonKey(&w, "version");
  JsonNumber(&w, 1);
  JsonKey(&w, "present");
  JsonBool(&w, view.present);
  JsonKey(&w, "groups");
  JsonBeginArray(&w);
  for (const GroupView& g : view.groups) {
    JsonBeginObject(&w);
    JsonKey(&w, "number");
    JsonNumber(&w, g.number);
    JsonText(&w, "title", g.title);
    // Categories and window flags are plain numbers in the JSON; the keywords appear only in the
    // text form.
    JsonKey(&w, "category");
    JsonNumber(&w, g.category);
    JsonKey(&w, "invisible");
    JsonBool(&w, (g.visibility & VISIBILITY_INVISIBLE_BIT) != 0);
    JsonKey(&w, "protected");
    JsonBool(&w, (g.visibility & VISIBILITY_PROTECTED_BIT) != 0);
    JsonKey(&w, "programs");
    JsonBeginArray(&w);
    for (const ProgramView& p : g.programs) {
      JsonBeginObject(&w);
      JsonKey(&w, "entry");
      JsonNumber(&w, p.entry);
      JsonText(&w, "title", p.title);
      JsonKey(&w, "described");
      JsonBool(&w, p.described);
      // Without a description the members below are left out rather than written as zeros, so
      // "described" has to be read first.
      if (p.described) {
        JsonKey(&w, "olderForm");
        JsonBool(&w, p.olderForm);
        JsonKey(&w, "category");
        JsonNumber(&w, p.category);
        JsonKey(&w, "invisible");
        JsonBool(&w, (p.visibility & VISIBILITY_INVISIBLE_BIT) != 0);
        JsonText(&w, "program", p.program);
        JsonText(&w, "parameters", p.parameters);
        JsonText(&w, "directory", p.directory);
        JsonText(&w, "icon", p.icon);
        JsonKey(&w, "window");
        JsonBeginObject(&w);
        JsonKey(&w, "x");
        // Position and size are signed 16-bit values, so an x of -10 has to come out as -10.
        JsonSigned(&w, p.x);
        JsonKey(&w, "y");
        JsonSigned(&w, p.y);
        JsonKey(&w, "width");
        JsonSigned(&w, p.width);
        JsonKey(&w, "height");
        JsonSigned(&w, p.height);
        JsonKey(&w, "flags");
        JsonNumber(&w, p.windowFlags);
        JsonEndObject(&w);
      }
      JsonEndObject(&w);
    }
    JsonEndArray(&w);
    JsonEndObject(&w);
  }
  JsonEndArray(&w);
  JsonKey(&w, "converted");
  JsonBool(&w, view.converted);
  if (view.converted) JsonText(&w, "marker", view.marker);
  JsonNames(&w, "autostart", view.autostart);
  JsonNames(&w, "autoopen", view.autoopen);
  JsonKey(&w, "undecoded");
  JsonBeginArray(&w);
  for (const UndecodedView& u : view.undecoded) {
    JsonBeginObject(&w);
    JsonText(&w, "application", u.app);
    JsonText(&w, "key", u.key);
    JsonKey(&w, "reason");
    JsonString(&w, u.reason);
    JsonEndObject(&w);
  }
  JsonEndArray(&w);
  JsonEndObject(&w);
  return w.out + "\n";
}

}  // namespace profkit
