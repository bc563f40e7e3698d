/*
 * Routes a request to a function pointer looked up by its code in one of two static tables, which
 * start out empty and are filled through the two setters. A profile handler gets only the argument
 * block, a program-list handler the whole request. Requests that find no handler end in one shared
 * error-hook call.
 */
#include "profile/service/dispatch.h"

#include "profile/service/error_hook.h"
#include "profile/store/prf_errors.h"

namespace {

constexpr uint16_t kFirstProfileCode = RQ_QUERY_SIZE;       // 51
constexpr uint16_t kLastProfileCode = RQ_CLOSE_PROFILE;     // 55
constexpr uint16_t kFirstProgramListCode = RQ_READ_TITLES;  // 34
constexpr uint16_t kLastProgramListCode = RQ_ENSURE_GROUP;  // 40

ProfileHandler gProfileHandlers[kLastProfileCode - kFirstProfileCode + 1] = {};
// Seven slots serve five codes: those for 37 and 39 stay null because IsProgramListCode refuses
// both.
ProgramListHandler gProgramListHandlers[kLastProgramListCode - kFirstProgramListCode + 1] = {};

bool IsProfileCode(uint16_t code) {
  return code >= kFirstProfileCode && code <= kLastProfileCode;
}

// 37 and 39 lie between the program-list codes and have no handler.
bool IsProgramListCode(uint16_t code) {
  return code == RQ_READ_TITLES || code == RQ_INSERT_PROGRAM || code == RQ_ALTER_ENTRY ||
         code == RQ_DROP_PROGRAM || code == RQ_ENSURE_GROUP;
}

}  // namespace

void DispatchRequest(ProfileRequest* request) {
  // Narrowing drops the high half, so 0x00010033 runs as code 51.
  const auto code = static_cast<uint16_t>(request->code);
  if (IsProgramListCode(code)) {
    // A null slot falls through to the hook call at the end.
    if (ProgramListHandler h = gProgramListHandlers[code - kFirstProgramListCode]) {
      h(request);
      return;
    }
  } else if (IsProfileCode(code)) {
    if (ProfileHandler h = gProfileHandlers[code - kFirstProfileCode]) {
      h(request->argBlock);
      return;
    }
  }
  ErrorHook(PRF_SEVERITY_ERROR, PRF_UNKNOWN_REQUEST);
}

ProfileHandler SetProfileHandler(uint16_t code, ProfileHandler handler) {
  // This check must come before the subtraction: code 50 would give index -1.
  if (!IsProfileCode(code)) return nullptr;
  ProfileHandler& slot = gProfileHandlers[code - kFirstProfileCode];
  ProfileHandler old = slot;
  slot = handler;
  return old;
}

ProgramListHandler SetProgramListHandler(uint16_t code, ProgramListHandler handler) {
  if (!IsProgramListCode(code)) return nullptr;
  ProgramListHandler& slot = gProgramListHandlers[code - kFirstProgramListCode];
  ProgramListHandler old = slot;
  slot = handler;
  return old;
}
