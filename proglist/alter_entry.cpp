// RQ_ALTER_ENTRY (36): a program's or a group's entry gets the category, visibility and
// title of a ProgramInfo; a program's description record is rewritten from it. Order of
// the writes: autostart references, the list, the description record (no rollback).
#include <cstring>
#include <string>

#include "profile/service/service_extension.h"
#include "proglist/program_category.h"
#include "proglist/program_info.h"
#include "proglist/program_list_internal.h"
#include "proglist/program_list_lock.h"
#include "proglist/program_list_requests.h"

namespace profkit {

namespace {

HandlerStatus AlterEntryWork(const AlterEntryArgs* a) {
  ScopedProgramListLock lock;
  if (!lock.Take()) return PRF_PL_LOCK_FAILED;
  const ProgramInfo* info = a->info;
  if (info == nullptr || info->title == nullptr) return PRF_PL_BAD_POINTER;
  if (TitleHasForbiddenChar(info->title)) return PRF_PL_BAD_TITLE;
  // The request's title from here on, also for the description record.
  char t[LIST_TITLE_SIZE] = {};
  NormaliseTitle(info->title, t);

  const EntryHandle h = a->handle;
  bool isProtected = false;
  if (uint16_t rc = GroupProtection(a->profile, h, &isProtected); rc != PRF_OK) return rc;

  const bool isGroup = EntryNumberOf(h) == 0;
  StoredList list(a->profile, isGroup ? 0 : GroupNumberOf(h));  // a missing list reads as empty
  if (HandlerStatus rc = LoadListStatus(list.Read()); rc != PRF_OK) return rc;
  const int found = list.Find(h);
  if (found < 0) return PRF_PL_NO_ENTRY;
  const auto i = static_cast<size_t>(found);
  for (size_t j = 0; j < list.Count(); ++j) {
    if (j != i && TitlesEqual(ListEntryTitle(list.Entry(j)), t)) return PRF_PL_DUPLICATE_TITLE;
  }

  const uint8_t* stored = list.Entry(i);
  const std::string oldTitle(ListEntryTitle(stored), ListEntryTitleLength(stored));
  if (!isGroup) {
    if (isProtected) return PRF_PL_PROTECTED;
    if (!IsProgramCategory(info->category)) return PRF_PL_BAD_CATEGORY;
    RenameProgramAutostart(GroupNumberOf(h), oldTitle.c_str(), t);
  } else {
    // The protected bit does not stop changes of a group's own entry.
    if (IsProgramCategory(info->category)) return PRF_PL_BAD_CATEGORY;
    RenameGroupAutostart(oldTitle.c_str(), t);
  }

  // The new title and its NUL over the old one; the bytes after that NUL keep their values.
  ListEntry e = DecodeListEntry(stored);
  e.category = info->category;
  e.visibility = info->visibility;
  std::memcpy(e.title, t, std::strlen(t) + 1);
  EncodeListEntry(e, list.Entry(i));
  if (!list.Store(list.Length())) return FAILED_WITHOUT_CODE;

  if (isGroup) return PRF_OK;
  char key[PIB_KEY_NAME_SIZE];
  PibKeyName(EntryNumberOf(h), key);
  uint32_t recordSize = 0;
  if (QueryProfileSize(a->profile, list.App(), key, &recordSize) == 0) return PRF_PL_NO_ENTRY;
  ProgramInfo renamed = *info;
  renamed.title = t;
  return WriteProgramInfo(a->profile, list.App(), key, renamed);
}

}  // namespace

void AlterEntryHandler(Engine& /*engine*/, ProfileRequest* request) {
  auto* a = static_cast<AlterEntryArgs*>(request->argBlock);
  HandlerStatus code = RunAsOneUnit([&] { return AlterEntryWork(a); });
  SetRequestError(a->errorCell, code);
  *a->resultCell = code == PRF_OK ? 1 : 0;
}

}  // namespace profkit
