// Autostart and auto-open references: keys of "VX_Autostart" named group title + "\" +
// program title, and of "VX_Autoopen" named by a group title, each with the value "1".
// They are kept in step with renames and removals, always in the user profile.
//
// Key-name lists and new key names are built in blocks of the small-block memory hook, an
// inert hook that gives no block here; with no block the walk stops, so in this engine the
// maintenance reads the user profile (to which nothing is bound) and changes nothing.
#include <cstring>
#include <string>

#include "common/nls.h"
#include "profile/service/service_extension.h"
#include "proglist/program_list_internal.h"

namespace profkit {

namespace {

// The program list's state of the bound engine (profile/service/engine.h).
ProgramListState& ListState() {
  return BoundEngine().programList;
}

constexpr char kReferenceValue[] = "1";  // stored with its NUL: 2 bytes

// The small-block memory hook: no block, unless a test lets it give one.
bool ObtainSmallBlock(HostBlock* block, size_t size) {
  return ListState().smallBlocks && HostResizeBlock(*block, size);
}

// The title of group in the user profile's root list; "" when there is no such list, it is
// shorter than one entry, or the group is not in it.
std::string GroupTitleOf(uint16_t group) {
  StoredList root(ListState().autostartProfile, 0);
  if (!root.Exists() || root.Length() < LIST_ENTRY_SIZE) return "";
  if (root.Read() != ListLoad::kOk) return "";
  int i = root.Find(MakeEntryHandle(group, 0));
  if (i < 0) return "";
  const uint8_t* e = root.Entry(static_cast<size_t>(i));
  return std::string(ListEntryTitle(e), ListEntryTitleLength(e));
}

// Reads the key names of "VX_Autostart" (NUL-separated, ended by an empty name) into
// *names. False when there are none or no block.
bool ReadAutostartNames(HostBlock* names) {
  uint32_t size = 0;
  if (QueryProfileSize(ListState().autostartProfile, AUTOSTART_APP, nullptr, &size) == 0 ||
      size == 0) {
    return false;
  }
  if (!ObtainSmallBlock(names, size)) return false;
  QueryProfileString(ListState().autostartProfile, AUTOSTART_APP, nullptr, "", names->data(), size);
  return true;
}

// Calls visit for each name of a key-name list, stopping when visit returns false.
template <typename Visit>
void ForEachName(const HostBlock& names, Visit visit) {
  const char* p = reinterpret_cast<const char*>(names.data());
  const char* end = p + names.size();
  while (p < end && *p != '\0') {
    size_t n = strnlen(p, static_cast<size_t>(end - p));
    std::string name(p, n);
    if (!visit(name)) return;
    p += n + 1;
  }
}

void WriteReference(const char* app, const char* key) {
  WriteProfileData(ListState().autostartProfile, app, key, kReferenceValue, sizeof kReferenceValue);
}

}  // namespace

uint32_t AutostartProfile() {
  return ListState().autostartProfile;
}

void SetAutostartProfile(uint32_t profile, bool smallBlocks) {
  ListState().autostartProfile = profile;
  ListState().smallBlocks = smallBlocks;
}

void RenameProgramAutostart(uint16_t group, const char* oldTitle, const char* newTitle) {
  std::string g = GroupTitleOf(group);
  if (g.empty()) return;
  HostBlock names;
  if (!ReadAutostartNames(&names)) return;
  const std::string oldKey = g + "\\" + oldTitle;
  ForEachName(names, [&](const std::string& name) {
    if (name != oldKey) return true;
    WriteProfileData(ListState().autostartProfile, AUTOSTART_APP, name.c_str(), nullptr, 0);
    if (newTitle != nullptr) WriteReference(AUTOSTART_APP, (g + "\\" + newTitle).c_str());
    return false;
  });
}

void RenameGroupAutostart(const char* oldTitle, const char* newTitle) {
  HostBlock names;
  if (ReadAutostartNames(&names)) {
    ForEachName(names, [&](const std::string& name) {
      const char* slash = FindChar(ServiceNls(), name.c_str(), '\\');
      if (slash == nullptr) return true;
      if (std::string(name.c_str(), slash) != oldTitle) return true;
      std::string rest(slash);
      HostBlock key;
      if (!ObtainSmallBlock(&key, std::strlen(newTitle) + rest.size() + 1)) return true;
      std::memcpy(key.data(), newTitle, std::strlen(newTitle));
      std::memcpy(key.data() + std::strlen(newTitle), rest.c_str(), rest.size() + 1);
      WriteProfileData(ListState().autostartProfile, AUTOSTART_APP, name.c_str(), nullptr, 0);
      WriteReference(AUTOSTART_APP, reinterpret_cast<const char*>(key.data()));
      return true;
    });
  }
  uint32_t size = 0;
  if (QueryProfileSize(ListState().autostartProfile, AUTOOPEN_APP, oldTitle, &size) != 0 &&
      size != 0) {
    WriteProfileData(ListState().autostartProfile, AUTOOPEN_APP, oldTitle, nullptr, 0);
    WriteReference(AUTOOPEN_APP, newTitle);
  }
}

}  // namespace profkit
