#include <cstring>
#include <initializer_list>
#include <utility>

#include "common/nls.h"
#include "host/host_env.h"
#include "profile/service/profile_service.h"
#include "proglist/program_list_internal.h"

namespace {
// Root list: the "ProgramEntry" of group number 0.
void RootAppName(char* out) {
  GroupAppName(0, out);
}
}  // namespace

void SetRequestError(uint32_t* errorCell, HandlerStatus status) {
  if (status == PRF_OK || status == FAILED_WITHOUT_CODE) return;
  *errorCell = (uint32_t{PRF_SEVERITY_ERROR} << 16) | (status & 0xFFFF);
}

bool QueryListSize(uint32_t profile, const char* app, uint32_t* size) {
  *size = 0;
  if (QueryProfileSize(profile, app, PROGRAM_LIST_KEY, size) == 0) {
    *size = 0;
    return false;
  }
  return true;
}

ListLoad LoadList(uint32_t profile, const char* app, uint32_t size, uint32_t extra,
                  HostBlock* block) {
  HostBlock fresh;
  if (!HostResizeBlock(fresh, size_t{size} + extra)) return ListLoad::kNoMemory;
  *block = std::move(fresh);
  if (size == 0) return ListLoad::kOk;
  uint32_t length = size;
  if (QueryProfileData(profile, app, PROGRAM_LIST_KEY, block->data(), &length) == 0 ||
      length != size) {
    return ListLoad::kReadFailed;
  }
  return ListLoad::kOk;
}

EntryHandle DefaultGroup(uint32_t profile) {
  char root[GROUP_APP_NAME_SIZE];
  RootAppName(root);
  uint32_t size = 0;
  if (!QueryListSize(profile, root, &size) || size < LIST_ENTRY_SIZE) return 0;
  HostBlock list;
  if (LoadList(profile, root, size, 0, &list) != ListLoad::kOk) return 0;
  return ListEntryHandle(list.data());
}

uint16_t GroupProtection(uint32_t profile, EntryHandle h, bool* isProtected) {
  char root[GROUP_APP_NAME_SIZE];
  RootAppName(root);
  uint32_t size = 0;
  QueryListSize(profile, root, &size);  // a missing list reads as empty
  HostBlock list;
  switch (LoadList(profile, root, size, 0, &list)) {
    case ListLoad::kNoMemory:
      return PRF_PL_NO_MEMORY;
    case ListLoad::kReadFailed:
      size = 0;  // an unreadable list finds no group
      break;
    case ListLoad::kOk:
      break;
  }
  int i = FindEntry(list.data(), size / LIST_ENTRY_SIZE, MakeEntryHandle(GroupNumberOf(h), 0));
  if (i < 0) return PRF_PL_NO_ENTRY;
  *isProtected =
      (ListEntryAt(list.data(), static_cast<size_t>(i))[5] & VISIBILITY_PROTECTED_BIT) != 0;
  return PRF_OK;
}

bool TitleHasForbiddenChar(const char* title) {
  if (title == nullptr) return true;
  for (char c : {'\\', '\n', '\t', '\b', '\r', '\f'}) {
    if (FindChar(Service().nls, title, c) != nullptr) return true;
  }
  return false;
}

void NormaliseTitle(const char* title, char* destination) {
  CopyChars(HostCodePage(), destination, title, TITLE_MAX);
}

void ZeroAfterNul(char* field, size_t length) {
  size_t n = strnlen(field, length);
  if (n < length) std::memset(field + n, 0, length - n);
}

bool TitlesEqual(const char* a, const char* b) {
  return std::strncmp(a, b, LIST_TITLE_SIZE) == 0;
}

HandlerStatus LoadListStatus(ListLoad load) {
  switch (load) {
    case ListLoad::kNoMemory:
      return PRF_PL_NO_MEMORY;
    case ListLoad::kReadFailed:
      return FAILED_WITHOUT_CODE;
    case ListLoad::kOk:
      break;
  }
  return PRF_OK;
}
