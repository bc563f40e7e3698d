#include "proglist/program_list_convert.h"

#include "host/host_memory.h"
#include "profile/service/service_extension.h"
#include "proglist/program_info.h"
#include "proglist/program_list.h"
#include "proglist/program_list_names.h"
#include "proglist/title_record.h"

namespace profkit {

namespace {

// Groups this system creates have category 5; a group is walked when its category has
// bit 0 or bit 2 set.
constexpr uint8_t kWalkedCategoryBits = 5;

// The titles under handle into *block (sized exactly to them). 0 when there are none;
// -1 when the list cannot be had (no memory, or the second listing fails).
int ListTitles(uint32_t profile, EntryHandle handle, HostBlock* block, uint32_t* count) {
  uint32_t needed = ReadTitles(profile, handle, nullptr, 0, count);
  if (needed == 0) return 0;
  if (!HostResizeBlock(*block, needed)) return -1;
  if (ReadTitles(profile, handle, block->data(), needed, count) == 0) return -1;
  return 1;
}

// Reads one program's record in whatever form it has and stores it back as a
// DiskPrgRecord. False on any failure (a program without a record included).
bool ConvertProgram(uint32_t profile, EntryHandle program, HostBlock& work) {
  char app[GROUP_APP_NAME_SIZE];
  char key[PIB_KEY_NAME_SIZE];
  GroupAppName(GroupNumberOf(program), app);
  PibKeyName(EntryNumberOf(program), key);
  uint32_t size = CONVERSION_WORK_BLOCK;
  if (ReadProgramInfo(profile, app, key, work.data(), &size) != PRF_OK) return false;
  ProgramInfo info;
  if (!DecodeProgramInfo(work.data(), CONVERSION_WORK_BLOCK, &info)) return false;
  return WriteProgramInfo(profile, app, key, info) == PRF_OK;
}

// Converts every program of group; false at the first failure.
bool ConvertGroup(uint32_t profile, EntryHandle group, HostBlock& work) {
  HostBlock programs;
  uint32_t count = 0;
  int listed = ListTitles(profile, group, &programs, &count);
  if (listed == 0) return true;
  if (listed < 0) return false;
  for (uint32_t i = 0; i < count; ++i) {
    TitleRecord r;
    if (!TitleRecordAt(programs.data(), static_cast<uint32_t>(programs.size()), i, &r)) {
      return false;
    }
    if (!ConvertProgram(profile, r.handle, work)) return false;
  }
  return true;
}

}  // namespace

uint16_t ConvertProgramList(uint32_t profile) {
  uint8_t marker[CONVERSION_MARKER_SIZE];
  uint32_t markerLength = sizeof marker;
  if (QueryProfileData(profile, CONVERSION_MARKER_APP, CONVERSION_MARKER_KEY, marker,
                       &markerLength) != 0) {
    ErrorHook(PRF_SEVERITY_ERROR, PRF_PL_ALREADY_CONVERTED);
    return 0;
  }
  HostBlock work;
  if (!HostResizeBlock(work, CONVERSION_WORK_BLOCK)) return 0;

  HostBlock groups;
  uint32_t groupCount = 0;
  int listed = ListTitles(profile, TOP_LEVEL_HANDLE, &groups, &groupCount);
  if (listed == 0) return 1;  // no groups: nothing to convert, no marker
  if (listed < 0) return 0;

  bool failed = false;
  for (uint32_t i = 0; i < groupCount && !failed; ++i) {
    TitleRecord r;
    if (!TitleRecordAt(groups.data(), static_cast<uint32_t>(groups.size()), i, &r)) {
      failed = true;
      break;
    }
    if ((r.category & kWalkedCategoryBits) == 0) continue;
    failed = !ConvertGroup(profile, r.handle, work);
  }

  const char* value = failed ? CONVERSION_FAILED : CONVERSION_DONE;
  if (WriteProfileData(profile, CONVERSION_MARKER_APP, CONVERSION_MARKER_KEY, value,
                       CONVERSION_MARKER_SIZE) == 0) {
    failed = true;
  }
  if (failed) ErrorHook(PRF_SEVERITY_ERROR, PRF_PL_CONVERSION_FAILED);
  return failed ? 0 : 1;
}

}  // namespace profkit
