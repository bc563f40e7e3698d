// RQ_INSERT_PROGRAM (35): a new program at the end of its group's list, then its
// description record, as one unit: a failed record write takes the list entry back too.
#include <cstring>

#include "common/le_bytes.h"
#include "profile/service/profile_service.h"
#include "proglist/program_info.h"
#include "proglist/program_list_internal.h"
#include "proglist/program_list_lock.h"
#include "proglist/program_list_requests.h"

namespace {

// Returns 0 or the request's error code; on success *handle is the new program's.
HandlerStatus InsertProgramWork(const InsertProgramArgs* a, EntryHandle* handle) {
  const ProgramInfo* info = a->info;
  EntryHandle g = a->group;
  if (g == TOP_LEVEL_HANDLE) return PRF_PL_BAD_GROUP;
  if (info == nullptr) return PRF_PL_BAD_POINTER;
  if (!IsProgramCategory(info->category)) return PRF_PL_BAD_CATEGORY;
  if (info->title == nullptr) return PRF_PL_BAD_POINTER;
  if (TitleHasForbiddenChar(info->title)) return PRF_PL_BAD_TITLE;

  ScopedProgramListLock lock;
  if (!lock.Take()) return PRF_PL_LOCK_FAILED;

  char root[GROUP_APP_NAME_SIZE];
  GroupAppName(0, root);
  uint32_t rootSize = 0;
  if (!QueryListSize(a->profile, root, &rootSize) || rootSize == 0) return PRF_PL_BAD_GROUP;
  HostBlock rootList;
  const HandlerStatus rootLoad = LoadListStatus(LoadList(a->profile, root, rootSize, 0, &rootList));
  if (rootLoad != PRF_OK) return rootLoad;
  const size_t rootCount = rootSize / LIST_ENTRY_SIZE;
  if (g == DEFAULT_GROUP_HANDLE && rootCount != 0) g = ListEntryHandle(rootList.data());
  int gi = FindEntry(rootList.data(), rootCount, g);
  if (gi < 0) return PRF_PL_BAD_GROUP;
  if (ListEntryAt(rootList.data(), static_cast<size_t>(gi))[5] & VISIBILITY_PROTECTED_BIT) {
    return PRF_PL_PROTECTED;
  }

  const uint16_t groupNumber = GroupNumberOf(g);
  char app[GROUP_APP_NAME_SIZE];
  GroupAppName(groupNumber, app);
  uint32_t size = 0;
  QueryListSize(a->profile, app, &size);  // a missing list: the group's first program
  if (size > GROUP_LIST_ROOM) return PRF_NO_SPACE;
  HostBlock list;
  const HandlerStatus load =
      LoadListStatus(LoadList(a->profile, app, size, LIST_ENTRY_SIZE, &list));
  if (load != PRF_OK) return load;
  const size_t count = size / LIST_ENTRY_SIZE;
  const uint16_t n = FreeEntryNumber(list.data(), count);
  // The new entry goes right after the last whole entry: a stored list whose length is not
  // a multiple of 67 ends in a tail that no reader takes for an entry, and an entry placed
  // after that tail would be read out of step. The tail is dropped.
  const auto whole = static_cast<uint32_t>(count * LIST_ENTRY_SIZE);

  // The block's bytes from whole on are overwritten by the new entry and the rest zeroed,
  // so byte 66 and every title byte after the NUL are 0.
  uint8_t* e = list.data() + whole;
  std::memset(e, 0, LIST_ENTRY_SIZE);
  PutU16(e, n);
  PutU16(e + 2, groupNumber);
  e[4] = info->category;
  e[5] = info->visibility;
  char* title = reinterpret_cast<char*>(e + LIST_TITLE_OFFSET);
  NormaliseTitle(info->title, title);
  for (size_t i = 0; i < count; ++i) {
    if (TitlesEqual(ListEntryTitle(ListEntryAt(list.data(), i)), title)) {
      return PRF_PL_DUPLICATE_TITLE;
    }
  }
  ZeroAfterNul(title, LIST_TITLE_SIZE);

  if (WriteProfileData(a->profile, app, PROGRAM_LIST_KEY, list.data(),
                       whole + static_cast<uint32_t>(LIST_ENTRY_SIZE)) == 0) {
    return FAILED_WITHOUT_CODE;
  }
  char key[PIB_KEY_NAME_SIZE];
  PibKeyName(n, key);
  if (uint16_t rc = WriteProgramInfo(a->profile, app, key, *info); rc != PRF_OK) return rc;
  *handle = MakeEntryHandle(groupNumber, n);
  return PRF_OK;
}

}  // namespace

void InsertProgramHandler(ProfileRequest* request) {
  auto* a = static_cast<InsertProgramArgs*>(request->argBlock);
  EntryHandle handle = 0;
  HandlerStatus code = RunAsOneUnit([&] { return InsertProgramWork(a, &handle); });
  if (code != PRF_OK) SetRequestError(a->errorCell, code);
  *a->resultCell = code == PRF_OK ? handle : 0;
}
