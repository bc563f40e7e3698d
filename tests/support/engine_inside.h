// The profile engine's inside, for the engine's own tests, fuzz targets and benchmarks: the
// door programs use (profile/service/profile_service.h), its extension for the program-list
// layer, and what neither gives (the service's state and lock, the handle table and its
// steps, the request layout, the handlers, the free-space check, the store's state). A
// program never includes this; the include-graph test holds programs to the door.
#pragma once

#include "profile/service/disk_space.h"
#include "profile/service/dispatch.h"
#include "profile/service/open_profile_table.h"
#include "profile/service/profile_handlers.h"
#include "profile/service/profile_request.h"
#include "profile/service/profile_service.h"
#include "profile/service/profile_slots.h"
#include "profile/service/request_layout.h"
#include "profile/service/service_extension.h"
#include "profile/service/service_lock.h"
#include "profile/service/service_state.h"
#include "profile/store/store_state.h"

namespace profkit {

}  // namespace profkit
