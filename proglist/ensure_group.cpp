// RQ_ENSURE_GROUP (40): the first group with a title, or a new one appended to the root
// list with the next free group number.
#include <cstring>

#include "common/le_bytes.h"
#include "profile/service/profile_service.h"
#include "proglist/program_list_internal.h"
#include "proglist/program_list_lock.h"
#include "proglist/program_list_requests.h"

namespace {

HandlerStatus EnsureGroupWork(const EnsureGroupArgs* a, EntryHandle* handle) {
  if (TitleHasForbiddenChar(a->title)) return PRF_PL_BAD_TITLE;
  // Groups are found by the title as it would be stored: a title whose 60th byte is the
  // lead byte of a double-byte character is stored without it, and must find that group
  // again instead of adding a second one.
  char x[LIST_TITLE_SIZE] = {};
  NormaliseTitle(a->title, x);
  ScopedProgramListLock lock;
  if (!lock.Take()) return PRF_PL_LOCK_FAILED;

  char root[GROUP_APP_NAME_SIZE];
  GroupAppName(0, root);
  uint32_t size = 0;
  QueryListSize(a->profile, root, &size);  // a missing root list: the first group
  const bool room = size <= ROOT_LIST_ROOM;
  HostBlock list;
  switch (LoadList(a->profile, root, size, room ? LIST_ENTRY_SIZE : 0, &list)) {
    case ListLoad::kNoMemory:
      return HOST_NOT_ENOUGH_MEMORY;  // the allocator's own code
    case ListLoad::kReadFailed:
      return FAILED_WITHOUT_CODE;
    case ListLoad::kOk:
      break;
  }
  const size_t count = size / LIST_ENTRY_SIZE;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = ListEntryAt(list.data(), i);
    if (TitlesEqual(ListEntryTitle(e), x)) {
      *handle = ListEntryHandle(e);
      return PRF_OK;
    }
  }
  if (!room) return PRF_NO_SPACE;

  const EntryHandle h = NextGroupHandle(list.data(), count);
  // After the last whole entry: a tail shorter than an entry (a list length that is not a
  // multiple of 67) is no entry for any reader, and an entry placed after it would be read
  // out of step. The tail is dropped.
  const auto whole = static_cast<uint32_t>(count * LIST_ENTRY_SIZE);
  uint8_t* e = list.data() + whole;
  std::memset(e, 0, LIST_ENTRY_SIZE);
  PutU32(e, h);
  e[4] = PROG_GROUP;
  e[5] = a->attribute;
  std::memcpy(e + LIST_TITLE_OFFSET, x, LIST_TITLE_SIZE);
  if (WriteProfileData(a->profile, root, PROGRAM_LIST_KEY, list.data(),
                       whole + static_cast<uint32_t>(LIST_ENTRY_SIZE)) == 0) {
    return FAILED_WITHOUT_CODE;
  }
  *handle = h;
  return PRF_OK;
}

}  // namespace

void EnsureGroupHandler(ProfileRequest* request) {
  auto* a = static_cast<EnsureGroupArgs*>(request->argBlock);
  EntryHandle handle = 0;
  HandlerStatus code = RunAsOneUnit([&] { return EnsureGroupWork(a, &handle); });
  SetRequestError(a->errorCell, code);
  *a->resultCell = code == PRF_OK ? handle : 0;
}
