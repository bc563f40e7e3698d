// RQ_ENSURE_GROUP (40): the first group with a title, or a new one appended to the root
// list with the next free group number.
#include <cstring>

#include "profile/service/service_extension.h"
#include "proglist/program_category.h"
#include "proglist/program_list_internal.h"
#include "proglist/program_list_lock.h"
#include "proglist/program_list_requests.h"

namespace profkit {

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

  StoredList root(a->profile, 0);  // a missing root list: the first group
  const bool room = root.Length() <= ROOT_LIST_ROOM;
  switch (root.Read(room ? LIST_ENTRY_SIZE : 0)) {
    case ListLoad::kNoMemory:
      return HOST_NOT_ENOUGH_MEMORY;  // the allocator's own code
    case ListLoad::kReadFailed:
      return FAILED_WITHOUT_CODE;
    case ListLoad::kOk:
      break;
  }
  for (size_t i = 0; i < root.Count(); ++i) {
    if (TitlesEqual(ListEntryTitle(root.Entry(i)), x)) {
      *handle = ListEntryHandle(root.Entry(i));
      return PRF_OK;
    }
  }
  if (!room) return PRF_NO_SPACE;

  const EntryHandle h = NextGroupHandle(root.Entries(), root.Count());
  ListEntry e;
  e.entryNumber = EntryNumberOf(h);
  e.groupNumber = GroupNumberOf(h);
  e.category = PROG_GROUP;
  e.visibility = a->attribute;
  std::memcpy(e.title, x, LIST_TITLE_SIZE);
  if (!root.Append(e)) return FAILED_WITHOUT_CODE;
  *handle = h;
  return PRF_OK;
}

}  // namespace

void EnsureGroupHandler(Engine& /*engine*/, ProfileRequest* request) {
  auto* a = static_cast<EnsureGroupArgs*>(request->argBlock);
  EntryHandle handle = 0;
  HandlerStatus code = RunAsOneUnit([&] { return EnsureGroupWork(a, &handle); });
  SetRequestError(a->errorCell, code);
  *a->resultCell = code == PRF_OK ? handle : 0;
}

}  // namespace profkit
