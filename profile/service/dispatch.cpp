#include "profile/service/dispatch.h"

#include "profile/service/engine.h"
#include "profile/service/error_hook.h"
#include "profile/store/prf_errors.h"

namespace profkit {

namespace {

constexpr uint16_t kFirstProfileCode = RQ_QUERY_SIZE;       // 51
constexpr uint16_t kLastProfileCode = RQ_CLOSE_PROFILE;     // 55
constexpr uint16_t kFirstProgramListCode = RQ_READ_TITLES;  // 34
constexpr uint16_t kLastProgramListCode = RQ_ENSURE_GROUP;  // 40

// The engine's tables hold one handler for each code of the two ranges.
static_assert(sizeof(HandlerTables::profile) / sizeof(ProfileHandler) ==
              kLastProfileCode - kFirstProfileCode + 1);
static_assert(sizeof(HandlerTables::programList) / sizeof(ProgramListHandler) ==
              kLastProgramListCode - kFirstProgramListCode + 1);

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
  Engine& engine = BoundEngine();
  const auto code = static_cast<uint16_t>(request->code);
  if (IsProgramListCode(code)) {
    if (ProgramListHandler h = engine.handlers.programList[code - kFirstProgramListCode]) {
      h(engine, request);
      return;
    }
  } else if (IsProfileCode(code)) {
    if (ProfileHandler h = engine.handlers.profile[code - kFirstProfileCode]) {
      h(engine, request->argBlock);
      return;
    }
  }
  ErrorHook(PRF_SEVERITY_ERROR, PRF_UNKNOWN_REQUEST);
}

ProfileHandler SetProfileHandler(uint16_t code, ProfileHandler handler) {
  if (!IsProfileCode(code)) return nullptr;
  ProfileHandler& slot = BoundEngine().handlers.profile[code - kFirstProfileCode];
  ProfileHandler old = slot;
  slot = handler;
  return old;
}

ProgramListHandler SetProgramListHandler(uint16_t code, ProgramListHandler handler) {
  if (!IsProgramListCode(code)) return nullptr;
  ProgramListHandler& slot = BoundEngine().handlers.programList[code - kFirstProgramListCode];
  ProgramListHandler old = slot;
  slot = handler;
  return old;
}

}  // namespace profkit
