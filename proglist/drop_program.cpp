// RQ_DROP_PROGRAM (38): a program leaves its group's list and its description record goes;
// with the group's last program the group's application goes as a whole. The shortened
// list is written before the record is deleted (no rollback).
#include <cstring>
#include <string>

#include "profile/service/service_extension.h"
#include "proglist/program_category.h"
#include "proglist/program_list_internal.h"
#include "proglist/program_list_lock.h"
#include "proglist/program_list_requests.h"

namespace profkit {

namespace {

HandlerStatus DropProgramWork(const DropProgramArgs* a) {
  const EntryHandle h = a->handle;
  bool isProtected = false;
  if (uint16_t rc = GroupProtection(a->profile, h, &isProtected); rc != PRF_OK) return rc;

  ScopedProgramListLock lock;
  if (!lock.Take()) return PRF_PL_LOCK_FAILED;
  StoredList list(a->profile, GroupNumberOf(h));
  if (!list.Exists() || list.Length() == 0) return PRF_PL_BAD_HANDLE;
  if (HandlerStatus rc = LoadListStatus(list.Read()); rc != PRF_OK) return rc;
  const size_t count = list.Count();
  const int found = list.Find(h);
  if (found < 0) return PRF_PL_BAD_HANDLE;
  const auto i = static_cast<size_t>(found);
  if (isProtected) return PRF_PL_PROTECTED;
  uint8_t* e = list.Entry(i);
  if (ListEntryCategory(e) == PROG_GROUP) return PRF_PL_BAD_HANDLE;

  RenameProgramAutostart(GroupNumberOf(h),
                         std::string(ListEntryTitle(e), ListEntryTitleLength(e)).c_str(), nullptr);

  // The entries after it move down; the order of the others does not change. Only whole
  // entries count: a tail shorter than an entry (a stored length that is not a multiple of
  // 67) is no entry and is dropped, so a list whose last program goes is deleted.
  const size_t after = (count - i - 1) * LIST_ENTRY_SIZE;
  std::memmove(e, e + LIST_ENTRY_SIZE, after);
  const auto shortened = static_cast<uint32_t>((count - 1) * LIST_ENTRY_SIZE);
  if (shortened != 0) {
    if (!list.Store(shortened)) return FAILED_WITHOUT_CODE;
    char key[PIB_KEY_NAME_SIZE];
    PibKeyName(EntryNumberOf(h), key);
    if (WriteProfileData(a->profile, list.App(), key, nullptr, 0) == 0) return FAILED_WITHOUT_CODE;
    return PRF_OK;
  }
  // Its last program: the application as a whole, description record included.
  if (WriteProfileData(a->profile, list.App(), nullptr, nullptr, 0) == 0) {
    return FAILED_WITHOUT_CODE;
  }
  return PRF_OK;
}

}  // namespace

void DropProgramHandler(Engine& /*engine*/, ProfileRequest* request) {
  auto* a = static_cast<DropProgramArgs*>(request->argBlock);
  HandlerStatus code = RunAsOneUnit([&] { return DropProgramWork(a); });
  SetRequestError(a->errorCell, code);
  *a->resultCell = code == PRF_OK ? 1 : 0;
}

}  // namespace profkit
