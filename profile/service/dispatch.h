// The dispatcher: runs the handler a request's code names.
//
// Codes 51-55 go to the profile handlers, which receive the argument block; codes 34, 35,
// 36, 38 and 40 go to the program-list handlers, which receive the ProfileRequest itself.
// Only the low 16 bits of the code are examined. A code without a handler (any other code,
// or one of these whose handler is not installed) reaches the error hook with severity 4 and
// PRF_UNKNOWN_REQUEST and changes nothing else: every cell keeps what the sender put there.
//
// Each engine has its own tables (engine.h). Handlers are installed at start-up, not linked in by
// name, so each layer adds its own:
//   - the profile handlers (open, close, queries, writes) are installed by
//     InstallProfileHandlers (profile_handlers.h), which StartProfileEngine calls;
//   - the program-list handlers live in the program-list layer above this one, which
//     installs them with SetProgramListHandler once the service is initialised.
#pragma once

#include <cstdint>

#include "profile/service/profile_request.h"

namespace profkit {

struct Engine;

// A handler receives the engine the request runs in (the one bound to the calling thread).
using ProfileHandler = void (*)(Engine& engine, void* argumentBlock);
using ProgramListHandler = void (*)(Engine& engine, ProfileRequest* request);

// REQUIRES: request is not null.
void DispatchRequest(ProfileRequest* request);

// Installs (or, with nullptr, removes) the handler of a profile code 51-55 in the bound
// engine's table, returning the one it replaces. Any other code is refused: nothing changes,
// nullptr is returned.
ProfileHandler SetProfileHandler(uint16_t code, ProfileHandler handler);
// The same for the program-list codes 34, 35, 36, 38 and 40.
ProgramListHandler SetProgramListHandler(uint16_t code, ProgramListHandler handler);

}  // namespace profkit
