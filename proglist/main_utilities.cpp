#include "proglist/main_utilities.h"

#include <cstring>

#include "host/host_memory.h"
#include "proglist/program_category.h"
#include "proglist/program_list.h"
#include "proglist/title_record.h"

namespace profkit {

namespace {
bool IsFixedGroupTitle(const char* title) {
  return std::strcmp(title, "Main") == 0 || std::strcmp(title, "Utilities") == 0;
}
}  // namespace

bool FixMainUtilities(uint32_t profile, const std::function<bool(const char* title)>& failed) {
  uint32_t count = 0;
  const uint32_t needed = ReadTitles(profile, TOP_LEVEL_HANDLE, nullptr, 0, &count);
  if (needed == 0) return true;
  HostBlock groups;
  if (!HostResizeBlock(groups, needed)) return false;
  if (ReadTitles(profile, TOP_LEVEL_HANDLE, groups.data(), needed, &count) == 0) return true;

  ProgramInfo info;
  info.length = PROGRAM_INFO_FIXED_SIZE;
  info.category = PROG_GROUP;
  info.visibility = SHE_INVISIBLE;
  for (uint32_t i = 0; i < count; ++i) {
    TitleRecord r;
    if (!TitleRecordAt(groups.data(), needed, i, &r)) break;
    if (!IsFixedGroupTitle(r.title)) continue;
    if (ReadTitles(profile, r.handle, nullptr, 0, nullptr) != 0) continue;  // holds programs
    info.title = r.title;
    if (AlterEntry(profile, r.handle, &info) == 0 && failed && !failed(r.title)) break;
  }
  return true;
}

}  // namespace profkit
