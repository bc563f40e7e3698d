// RQ_INSERT_PROGRAM (35): a new program at the end of its group's list, then its
// description record, as one unit: a failed record write takes the list entry back too.
#include "profile/service/service_extension.h"
#include "proglist/program_category.h"
#include "proglist/program_info.h"
#include "proglist/program_list_internal.h"
#include "proglist/program_list_lock.h"
#include "proglist/program_list_requests.h"

namespace profkit {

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

  StoredList root(a->profile, 0);
  if (!root.Exists() || root.Length() == 0) return PRF_PL_BAD_GROUP;
  if (HandlerStatus rc = LoadListStatus(root.Read()); rc != PRF_OK) return rc;
  if (g == DEFAULT_GROUP_HANDLE && root.Count() != 0) g = ListEntryHandle(root.Entry(0));
  int gi = root.Find(g);
  if (gi < 0) return PRF_PL_BAD_GROUP;
  if (ListEntryVisibility(root.Entry(static_cast<size_t>(gi))) & VISIBILITY_PROTECTED_BIT) {
    return PRF_PL_PROTECTED;
  }

  const uint16_t groupNumber = GroupNumberOf(g);
  StoredList list(a->profile, groupNumber);  // a missing list: the group's first program
  if (list.Length() > GROUP_LIST_ROOM) return PRF_NO_SPACE;
  if (HandlerStatus rc = LoadListStatus(list.Read(LIST_ENTRY_SIZE)); rc != PRF_OK) return rc;
  const size_t count = list.Count();

  // The new entry goes right after the last whole entry (Append). Byte 66 and every title
  // byte after the NUL are 0.
  ListEntry e;
  e.entryNumber = FreeEntryNumber(list.Entries(), count);
  e.groupNumber = groupNumber;
  e.category = info->category;
  e.visibility = info->visibility;
  NormaliseTitle(info->title, e.title);
  for (size_t i = 0; i < count; ++i) {
    if (TitlesEqual(ListEntryTitle(list.Entry(i)), e.title)) return PRF_PL_DUPLICATE_TITLE;
  }
  ZeroAfterNul(e.title, LIST_TITLE_SIZE);
  if (!list.Append(e)) return FAILED_WITHOUT_CODE;
  char key[PIB_KEY_NAME_SIZE];
  PibKeyName(e.entryNumber, key);
  if (uint16_t rc = WriteProgramInfo(a->profile, list.App(), key, *info); rc != PRF_OK) return rc;
  *handle = e.Handle();
  return PRF_OK;
}

}  // namespace

void InsertProgramHandler(Engine& /*engine*/, ProfileRequest* request) {
  auto* a = static_cast<InsertProgramArgs*>(request->argBlock);
  EntryHandle handle = 0;
  HandlerStatus code = RunAsOneUnit([&] { return InsertProgramWork(a, &handle); });
  if (code != PRF_OK) SetRequestError(a->errorCell, code);
  *a->resultCell = code == PRF_OK ? handle : 0;
}

}  // namespace profkit
