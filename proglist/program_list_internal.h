// Helpers shared by the program-list handlers: the outcome of reading an entry list
// (stored_list.h reads them), the default group and group protection, title checks and
// normalisation, the error cell, and the maintenance of autostart and auto-open references.
// Internal to the program-list layer.
#pragma once

#include <cstdint>

#include "profile/service/service_extension.h"
#include "proglist/entry_handle.h"
#include "proglist/stored_list.h"

namespace profkit {

// Outcome of a handler's work: 0 (PRF_OK), an error code, or FAILED_WITHOUT_CODE. The last
// is a profile call that failed inside the handler: the request fails, and its error code
// is the last-error hook's answer, which is always 0 here, so the error cell stays 0.
using HandlerStatus = uint32_t;
constexpr HandlerStatus FAILED_WITHOUT_CODE = 0x10000;

// Records a failed status in the error cell: an error code with severity 4 in the high 16
// bits; nothing for PRF_OK and FAILED_WITHOUT_CODE.
void SetRequestError(uint32_t* errorCell, HandlerStatus status);

// A handler's usual outcome of StoredList::Read: PRF_OK, PRF_PL_NO_MEMORY, or a failed read as a
// failure without a code.
HandlerStatus LoadListStatus(ListLoad load);

// Handle of the first root-list entry; 0 when there is no root list, an empty one, or no
// memory (the code itself is not passed on).
EntryHandle DefaultGroup(uint32_t profile);

// The protected bit of the group of h: *isProtected. Returns 0, PRF_PL_NO_ENTRY (the group
// is not in the root list; a missing list reads as empty) or PRF_PL_NO_MEMORY.
uint16_t GroupProtection(uint32_t profile, EntryHandle h, bool* isProtected);

// True for a null title or one with a backslash, line feed, tab, backspace, carriage return
// or form feed (double-byte characters never match, by the service's NlsInfo).
bool TitleHasForbiddenChar(const char* title);
// Copies title into destination (61 bytes, destination[60] already NUL) with at most 60
// bytes, stopping after the NUL; a lead byte that would be the 60th byte becomes a NUL.
void NormaliseTitle(const char* title, char* destination);
// Every byte after the first NUL of field becomes 0.
void ZeroAfterNul(char* field, size_t length);
// Titles compared byte for byte over the whole stored title (61 bytes at most).
bool TitlesEqual(const char* a, const char* b);

// Autostart and auto-open maintenance, always in the user profile (AutostartProfile()).
// Program rename (newTitle set) or removal (newTitle null) of a program of group.
void RenameProgramAutostart(uint16_t group, const char* oldTitle, const char* newTitle);
// Group rename: autostart references under the old group title and its auto-open key.
void RenameGroupAutostart(const char* oldTitle, const char* newTitle);

// The profile the autostart references live in: PROFILE_USER, to which no file is bound
// here, so the maintenance finds nothing and changes nothing.
uint32_t AutostartProfile();

// Runs one program-list operation as one unit of profile changes (profile_unit.h): every
// write it makes reaches the file, or, when it fails, none does. A unit that cannot be
// written turns a success into PRF_WRITE_FAILED.
template <typename Work>
HandlerStatus RunAsOneUnit(Work work) {
  const ProfileUnit unit = BeginProfileUnit();
  HandlerStatus code = work();
  const bool keep = code == PRF_OK;
  if (EndProfileUnit(unit, keep ? 1 : 0) == 0 && keep) code = PRF_WRITE_FAILED;
  return code;
}

// ---- Test only: never called by a program. ----

// Points the maintenance at an open profile and lets the small-block memory hook give
// blocks, so that the walk over the references can be seen at work. Reset with
// (PROFILE_USER, false).
void SetAutostartProfile(uint32_t profile, bool smallBlocks);

}  // namespace profkit
