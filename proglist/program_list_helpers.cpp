/*
 * Gives the program-list handlers their shared steps: packing a status into the error cell,
 * finding a group in the root list, and checking, cutting and comparing titles. Both group lookups
 * load the root list into a local StoredList on each call, so no list state is kept here between
 * calls. The title helpers work only on memory the caller passes.
 */
#include <cstring>
#include <initializer_list>

#include "common/nls.h"
#include "host/host_env.h"
#include "profile/service/service_extension.h"
#include "proglist/program_category.h"
#include "proglist/program_list_internal.h"

namespace profkit {

void SetRequestError(uint32_t* errorCell, HandlerStatus status) {
  // FAILED_WITHOUT_CODE is 0x10000, whose low 16 bits are 0; without this exit the cell would
  // become 0x00040000, a non-zero error without a code.
  if (status == PRF_OK || status == FAILED_WITHOUT_CODE) return;
  *errorCell = (uint32_t{PRF_SEVERITY_ERROR} << 16) | (status & 0xFFFF);
}

EntryHandle DefaultGroup(uint32_t profile) {
  StoredList root(profile, 0);
  if (!root.Exists() || root.Length() < LIST_ENTRY_SIZE) return 0;
  if (root.Read() != ListLoad::kOk) return 0;
  return ListEntryHandle(root.Entry(0));
}

uint16_t GroupProtection(uint32_t profile, EntryHandle h, bool* isProtected) {
  StoredList root(profile, 0);  // a missing list reads as empty
  switch (root.Read()) {
    case ListLoad::kNoMemory:
      return PRF_PL_NO_MEMORY;
    case ListLoad::kReadFailed:
      return PRF_PL_NO_ENTRY;  // an unreadable list finds no group
    case ListLoad::kOk:
      break;
  }
  // Group entries have entry number 0, so program handle 0x00030005 is looked up as 0x00030000.
  int i = root.Find(MakeEntryHandle(GroupNumberOf(h), 0));
  if (i < 0) return PRF_PL_NO_ENTRY;
  *isProtected =
      (ListEntryVisibility(root.Entry(static_cast<size_t>(i))) & VISIBILITY_PROTECTED_BIT) != 0;
  return PRF_OK;
}

bool TitleHasForbiddenChar(const char* title) {
  if (title == nullptr) return true;
  for (char c : {'\\', '\n', '\t', '\b', '\r', '\f'}) {
    if (FindChar(ServiceNls(), title, c) != nullptr) return true;
  }
  return false;
}

void NormaliseTitle(const char* title, char* destination) {
  CopyChars(HostCodePage(), destination, title, TITLE_MAX);
}

void ZeroAfterNul(char* field, size_t length) {
  size_t n = strnlen(field, length);
  // Without a NUL in the field, n equals length and nothing is cleared.
  if (n < length) std::memset(field + n, 0, length - n);
}

bool TitlesEqual(const char* a, const char* b) {
  // The comparison ends at the first NUL, so leftover bytes behind it never matter.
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

}  // namespace profkit
