// The door's extension for the program-list layer (proglist/), which adds requests of its
// own above the service: the request record and its codes (profile_request.h), the
// dispatcher and the installation of handlers (dispatch.h), the profile handles the
// program-list clients name (PROFILE_ANY, PROFILE_USER, PROFILE_SYSTEM; open_profile_table.h),
// and two things of the service's state the layer reads: the national-language information
// it cuts and searches text with, and whether the service lock is held (to keep the lock
// order). With the API of profile_service.h, it is all the program-list layer includes of
// the engine; no program includes it.
#pragma once

#include "common/nls.h"
#include "profile/service/dispatch.h"
#include "profile/service/open_profile_table.h"
#include "profile/service/profile_request.h"
#include "profile/service/profile_service.h"

namespace profkit {

// The service's national-language information (filled by StartProfileEngine). The
// reference stays valid as long as the program.
const NlsInfo& ServiceNls();

// True between EnterProfileService and LeaveProfileService (service_lock.h).
bool ServiceLockHeld();

}  // namespace profkit
