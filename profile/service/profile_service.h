// The door to the profile engine for programs and tools: the one engine header profgen,
// prftool, the profile-access library and libprofkit include. It holds the API a program
// calls and nothing of the engine's inside:
//   - the Engine a program owns and binds to its thread (engine.h);
//   - start-up, the option word, the status word, why a unit failed and what the last open
//     and close left to say (engine_control.h);
//   - opening and closing a profile (profile_open.h);
//   - queries and writes (profile_query.h, profile_write.h), whether an application is
//     there (profile_lookup.h), units of several changes (profile_unit.h);
//   - the structural check of an open profile or of bytes in memory (profile_check.h);
//   - the error codes (profile/store/prf_errors.h), their names (engine_error_name.h), and
//     the error hook's record a tool reads after a request (error_hook.h).
// The request frames, the dispatcher, the handle table and the service's state are not part
// of it; the program-list layer, which adds its own requests, has its extension
// (service_extension.h). A program never includes another header of profile/ itself.
#pragma once

#include "profile/service/engine.h"
#include "profile/service/engine_control.h"
#include "profile/service/engine_error_name.h"
#include "profile/service/error_hook.h"
#include "profile/service/profile_check.h"
#include "profile/service/profile_lookup.h"
#include "profile/service/profile_open.h"
#include "profile/service/profile_query.h"
#include "profile/service/profile_unit.h"
#include "profile/service/profile_write.h"
#include "profile/store/prf_errors.h"

namespace profkit {

}  // namespace profkit
