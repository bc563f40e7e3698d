#include "prftool/profile_merge.h"

#include <array>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "proglist/list_entry.h"
#include "proglist/program_list_names.h"

namespace profkit {

namespace {

using Key = std::pair<std::string, std::string>;

std::map<Key, std::string> Values(const ProfileContents& contents) {
  std::map<Key, std::string> values;
  for (const ProfileApp& app : contents) {
    for (const ProfileKey& key : app.keys) values.emplace(Key{app.name, key.name}, key.value);
  }
  return values;
}

std::optional<std::string> Find(const std::map<Key, std::string>& values, const Key& key) {
  const auto it = values.find(key);
  return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
}

ProfileApp* FindApp(ProfileContents* contents, const std::string& name) {
  for (ProfileApp& app : *contents) {
    if (app.name == name) return &app;
  }
  return nullptr;
}

// ---- The program list, merged by title ----

// One entry of a list with what belongs to it: the 67 stored bytes and, for a program, its
// description record (nullopt: none stored).
struct ListItem {
  std::string title;
  uint16_t number = 0;  // a program's entry number (its description key), a group's number
  std::string entry;
  std::optional<std::string> description;
  bool operator==(const ListItem&) const = default;
};

std::string PibKey(uint16_t number) {
  char key[PIB_KEY_NAME_SIZE];
  PibKeyName(number, key);
  return key;
}

// The items of one side's list in app; false when the list is there and cannot be merged by
// title: its length no multiple of an entry, or two entries with one title or one number.
bool ReadList(const std::map<Key, std::string>& values, const std::string& app, bool programs,
              std::vector<ListItem>* items) {
  const std::optional<std::string> list = Find(values, {app, PROGRAM_LIST_KEY});
  if (!list) return true;
  if (list->size() % LIST_ENTRY_SIZE != 0) return false;
  std::set<std::string> titles;
  std::set<uint16_t> numbers;
  for (size_t at = 0; at < list->size(); at += LIST_ENTRY_SIZE) {
    ListItem item;
    item.entry = list->substr(at, LIST_ENTRY_SIZE);
    const auto* bytes = reinterpret_cast<const uint8_t*>(item.entry.data());
    // A program is known by its entry number, a group by its group number.
    item.number = programs ? ListEntryNumber(bytes)
                           : static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
    item.title.assign(ListEntryTitle(bytes), strnlen(ListEntryTitle(bytes), TITLE_MAX));
    if (programs) item.description = Find(values, {app, PibKey(item.number)});
    if (!titles.insert(item.title).second || !numbers.insert(item.number).second) return false;
    items->push_back(std::move(item));
  }
  return true;
}

const ListItem* FindItem(const std::vector<ListItem>& items, const std::string& title) {
  for (const ListItem& item : items) {
    if (item.title == title) return &item;
  }
  return nullptr;
}

const char* SideWord(const ListItem* base, const ListItem* side) {
  if (side == nullptr) return "deleted";
  return base == nullptr ? "added" : "changed";
}

// The list keys of one application merged: items matched by title, each as a key is (OURS
// equal to THEIRS, or THEIRS as in BASE: OURS's; OURS as in BASE: THEIRS's; else a conflict,
// OURS's kept), in THEIRS's order, then those only OURS has. A program taken from THEIRS
// whose entry number a program kept from OURS holds is given the lowest free number; a group
// cannot be renumbered (its number names its list's application), so such a group is a
// conflict. Writes the list's keys into *keys (ProgramEntry, there when a side's change says
// so or an item is left, and each description).
void MergeList(const std::string& app, bool programs, const std::array<bool, 3>& hasList,
               const std::vector<ListItem>& base, const std::vector<ListItem>& ours,
               const std::vector<ListItem>& theirs, std::map<Key, std::string>* keys,
               MergeResult* result) {
  struct Pick {
    ListItem item;
    bool fromTheirs = false;
  };
  std::vector<Pick> picks;
  std::set<std::string> seen;
  for (const std::vector<ListItem>* side : {&theirs, &ours}) {
    for (const ListItem& i : *side) {
      if (!seen.insert(i.title).second) continue;
      const ListItem *ib = FindItem(base, i.title), *io = FindItem(ours, i.title),
                     *it = FindItem(theirs, i.title);
      const auto same = [](const ListItem* x, const ListItem* y) {
        return x == nullptr ? y == nullptr : y != nullptr && *x == *y;
      };
      if (same(io, it) || same(it, ib)) {
        if (io != nullptr) picks.push_back({*io, false});
      } else if (same(io, ib)) {
        ++result->taken;
        if (it != nullptr) picks.push_back({*it, true});
      } else {
        MergeConflict c;
        c.app = app;
        c.key = i.title;
        c.kind = programs ? "program" : "group";
        c.oursWord = SideWord(ib, io);
        c.theirsWord = SideWord(ib, it);
        result->conflicts.push_back(std::move(c));
        if (io != nullptr) picks.push_back({*io, false});
      }
    }
  }
  std::set<uint16_t> used;
  for (const Pick& p : picks) {
    if (!p.fromTheirs) used.insert(p.item.number);
  }
  std::string list;
  for (Pick& p : picks) {
    if (p.fromTheirs) {
      if (used.count(p.item.number) != 0) {
        if (!programs) {
          MergeConflict c;
          c.app = app;
          c.key = p.item.title;
          c.kind = "group";
          c.oursWord = "numbered alike";
          c.theirsWord = "added";
          result->conflicts.push_back(std::move(c));
          --result->taken;
          continue;
        }
        uint16_t n = 1;
        while (used.count(n) != 0) ++n;
        p.item.number = n;
        p.item.entry[0] = static_cast<char>(n & 0xFF);
        p.item.entry[1] = static_cast<char>(n >> 8);
      }
      used.insert(p.item.number);
    }
    list += p.item.entry;
    if (p.item.description) (*keys)[{app, PibKey(p.item.number)}] = *p.item.description;
  }
  const auto [hasBase, hasOurs, hasTheirs] = hasList;
  const bool keep = hasOurs == hasTheirs || hasTheirs == hasBase ? hasOurs : hasTheirs;
  if (keep || !list.empty()) (*keys)[{app, PROGRAM_LIST_KEY}] = list;
}

// The name of a list's application: "VX_ProgramList" and three digits; 0 for the root list
// of groups.
std::optional<uint16_t> ListNumber(const std::string& app) {
  for (uint16_t n = 0; n < 1000; ++n) {
    char name[GROUP_APP_NAME_SIZE];
    GroupAppName(n, name);
    if (app == name) return n;
  }
  return std::nullopt;
}

// The program list's keys merged by title, for every list's application that all three
// sides can have merged so; the keys of those lists (ProgramEntry and the descriptions any
// side's entries name) in *handled, their merged values in *keys.
void MergeProgramLists(const ProfileContents& base, const ProfileContents& ours,
                       const ProfileContents& theirs, const std::map<Key, std::string>& b,
                       const std::map<Key, std::string>& o, const std::map<Key, std::string>& t,
                       std::set<Key>* handled, std::map<Key, std::string>* keys,
                       MergeResult* result) {
  std::set<std::string> apps;
  for (const ProfileContents* side : {&base, &ours, &theirs}) {
    for (const ProfileApp& app : *side) {
      if (app.name.starts_with("VX_ProgramList") && ListNumber(app.name)) apps.insert(app.name);
    }
  }
  for (const std::string& app : apps) {
    const bool programs = *ListNumber(app) != 0;
    std::vector<ListItem> lb, lo, lt;
    if (!ReadList(b, app, programs, &lb) || !ReadList(o, app, programs, &lo) ||
        !ReadList(t, app, programs, &lt)) {
      continue;  // merged key by key
    }
    const Key list{app, PROGRAM_LIST_KEY};
    handled->insert(list);
    for (const std::vector<ListItem>* side : {&lb, &lo, &lt}) {
      for (const ListItem& i : *side) {
        if (programs) handled->insert({app, PibKey(i.number)});
      }
    }
    MergeList(app, programs, {b.count(list) != 0, o.count(list) != 0, t.count(list) != 0}, lb, lo,
              lt, keys, result);
  }
}

}  // namespace

MergeResult MergeContents(const ProfileContents& base, const ProfileContents& ours,
                          const ProfileContents& theirs) {
  const std::map<Key, std::string> b = Values(base), o = Values(ours), t = Values(theirs);
  MergeResult result;
  std::set<Key> handled;
  std::map<Key, std::string> listKeys;
  MergeProgramLists(base, ours, theirs, b, o, t, &handled, &listKeys, &result);
  // Every key in THEIRS's order, then the ones only OURS has in its order, then the program
  // descriptions the list merge numbered anew.
  std::vector<Key> order;
  std::set<Key> seen;
  for (const ProfileContents* side : {&theirs, &ours}) {
    for (const ProfileApp& app : *side) {
      for (const ProfileKey& key : app.keys) {
        const Key k{app.name, key.name};
        if (seen.insert(k).second) order.push_back(k);
      }
    }
  }
  for (const auto& [k, value] : listKeys) {
    if (seen.insert(k).second) order.push_back(k);
  }
  for (const Key& k : order) {
    std::optional<std::string> kept;
    if (handled.count(k) != 0 || listKeys.count(k) != 0) {
      kept = Find(listKeys, k);
    } else {
      const std::optional<std::string> vb = Find(b, k), vo = Find(o, k), vt = Find(t, k);
      if (vo == vt || vt == vb) {
        kept = vo;
      } else if (vo == vb) {
        kept = vt;
        ++result.taken;
      } else {
        kept = vo;
        result.conflicts.push_back({k.first, k.second, vb, vo, vt, "", "", ""});
      }
    }
    if (!kept) continue;
    ProfileApp* app = FindApp(&result.merged, k.first);
    if (app == nullptr) {
      result.merged.push_back({k.first, {}});
      app = &result.merged.back();
    }
    app->keys.push_back({k.second, *kept});
  }
  return result;
}

}  // namespace profkit
