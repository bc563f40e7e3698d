// The client routines of the five program-list requests and the installation of their
// handlers. A client checks and packs its arguments, builds the request in its own memory
// and dispatches it without the service lock (the handler takes the program-list lock).
#include "profile/service/service_extension.h"
#include "proglist/list_entry.h"
#include "proglist/program_list.h"
#include "proglist/program_list_requests.h"

namespace profkit {

namespace {

constexpr uint16_t kWindowKeptBits = 0x9C1F;
constexpr uint8_t kAttributeMax = 3;

// Steps shared by every client: PROFILE_SYSTEM refused (false), handle 0 becomes
// PROFILE_USER.
bool AcceptProfile(uint32_t* profile) {
  if (*profile == PROFILE_SYSTEM) {
    ErrorHook(PRF_SEVERITY_SEVERE, PRF_INVALID_HANDLE);
    return false;
  }
  if (*profile == PROFILE_ANY) *profile = PROFILE_USER;
  return true;
}

// Dispatches code with args and passes a non-zero error cell on.
template <typename Args>
void Send(uint16_t code, Args* args) {
  ProfileRequest request;
  request.argBlockSize = DeclaredArgBlockSize(code);
  request.code = code;
  request.argBlock = args;
  DispatchRequest(&request);
  if (*args->errorCell != 0) ErrorHookCell(*args->errorCell);
}

bool HasPosition(const WindowSpec& w) {
  return w.x != 0 || w.y != 0 || w.width != 0 || w.height != 0;
}

// Trims a group title in place: leading blanks skipped (at most 60 counted), the rest
// kept while blanks and kept characters total under 60, then trailing blanks cut. Returns
// the start of the kept text.
char* TrimGroupTitle(char* title) {
  size_t lead = 0;
  while (lead < TITLE_MAX && title[lead] == ' ') ++lead;
  char* rest = title + lead;
  size_t kept = 0;
  while (lead + kept < TITLE_MAX && rest[kept] != '\0') ++kept;
  rest[kept] = '\0';
  while (kept > 0 && rest[kept - 1] == ' ') --kept;
  rest[kept] = '\0';
  return rest;
}

}  // namespace

void InstallProgramListHandlers() {
  SetProgramListHandler(RQ_READ_TITLES, ReadTitlesHandler);
  SetProgramListHandler(RQ_INSERT_PROGRAM, InsertProgramHandler);
  SetProgramListHandler(RQ_ALTER_ENTRY, AlterEntryHandler);
  SetProgramListHandler(RQ_DROP_PROGRAM, DropProgramHandler);
  SetProgramListHandler(RQ_ENSURE_GROUP, EnsureGroupHandler);
}

uint32_t ReadTitles(uint32_t profile, EntryHandle handle, uint8_t* buffer, uint32_t bufferLength,
                    uint32_t* count) {
  uint32_t localCount = 0;
  uint32_t* countCell = count != nullptr ? count : &localCount;
  *countCell = 0;
  if (!AcceptProfile(&profile)) return 0;
  uint32_t result = 0;
  uint32_t error = 0;
  ReadTitlesArgs args{profile, handle, buffer, bufferLength, countCell, &result, &error};
  Send(RQ_READ_TITLES, &args);
  return result;
}

EntryHandle InsertProgram(uint32_t profile, ProgramInfo* info, EntryHandle group) {
  if (!AcceptProfile(&profile)) return 0;
  if (info != nullptr) {
    WindowSpec& w = info->window;
    if (HasPosition(w)) w.flags |= XYF_NOAUTOCLOSE;
    w.flags &= kWindowKeptBits;
  }
  uint32_t result = 0;
  uint32_t error = 0;
  InsertProgramArgs args{profile, info, group, &result, &error};
  Send(RQ_INSERT_PROGRAM, &args);
  return result;
}

EntryHandle InsertProgramCompact(uint32_t profile, ProgramInfo* info, EntryHandle group) {
  if (info != nullptr) {
    WindowSpec& w = info->window;
    const auto b = static_cast<uint8_t>(w.flags & 0xFF);
    uint16_t flags = 0;
    if (b & 8) flags |= XYF_NOAUTOCLOSE;
    flags |= (b & 1) ? XYF_INVISIBLE : XYF_NORMAL;
    if (b & 2) {
      flags |= XYF_MAXIMIZED;
    } else if (b & 4) {
      flags |= XYF_MINIMIZED;
    } else {
      flags |= 0x1000;
    }
    if (w.x != 0 || w.y != 0) flags |= 0x0002;
    if (w.width != 0 || w.height != 0) flags |= 0x0001;
    w.flags = flags;
  }
  return InsertProgram(profile, info, group);
}

uint16_t AlterEntry(uint32_t profile, EntryHandle handle, const ProgramInfo* info) {
  if (!AcceptProfile(&profile)) return 0;
  uint16_t result = 0;
  uint32_t error = 0;
  AlterEntryArgs args{profile, handle, info, &result, &error};
  Send(RQ_ALTER_ENTRY, &args);
  return result;
}

uint16_t DropProgram(uint32_t profile, EntryHandle handle) {
  if (!AcceptProfile(&profile)) return 0;
  uint16_t result = 0;
  uint32_t error = 0;
  DropProgramArgs args{profile, handle, &result, &error};
  Send(RQ_DROP_PROGRAM, &args);
  return result;
}

EntryHandle EnsureGroup(uint32_t profile, char* title, uint8_t attribute) {
  if (attribute > kAttributeMax) {
    ErrorHook(PRF_SEVERITY_SEVERE, PRF_INVALID_PARAMETER);
    return 0;
  }
  if (profile == PROFILE_SYSTEM) {
    ErrorHook(PRF_SEVERITY_SEVERE, PRF_INVALID_HANDLE);
    return 0;
  }
  const char* trimmed = title != nullptr ? TrimGroupTitle(title) : nullptr;
  if (trimmed == nullptr || *trimmed == '\0') {
    ErrorHook(PRF_SEVERITY_SEVERE, PRF_PL_BAD_TITLE);
    return 0;
  }
  AcceptProfile(&profile);
  uint32_t result = 0;
  uint32_t error = 0;
  EnsureGroupArgs args{profile, trimmed, attribute, &result, &error};
  Send(RQ_ENSURE_GROUP, &args);
  return result;
}

}  // namespace profkit
