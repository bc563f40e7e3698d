// The profile service: the request frame and dispatcher, the service state and lock, the
// error codes, their names and the error hook, the table of open profiles and its handles,
// and the profile API: open and close, queries, writes. The one header the layers above
// include.
//
// It re-exports the store's shared state (status word, service option word, current file
// image; profile/store/store_state.h) and the error-code table (profile/store/prf_errors.h),
// which live in the store because the store, below the service, reads them.
#pragma once

#include "profile/service/disk_space.h"
#include "profile/service/dispatch.h"
#include "profile/service/engine.h"
#include "profile/service/engine_error_name.h"
#include "profile/service/error_hook.h"
#include "profile/service/open_profile_table.h"
#include "profile/service/profile_check.h"
#include "profile/service/profile_handlers.h"
#include "profile/service/profile_lookup.h"
#include "profile/service/profile_open.h"
#include "profile/service/profile_query.h"
#include "profile/service/profile_request.h"
#include "profile/service/profile_slots.h"
#include "profile/service/profile_unit.h"
#include "profile/service/profile_write.h"
#include "profile/service/request_layout.h"
#include "profile/service/service_lock.h"
#include "profile/service/service_state.h"
#include "profile/store/prf_errors.h"
#include "profile/store/store_state.h"
