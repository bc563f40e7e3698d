// The structural check of an open profile, over the bytes the engine holds for it (the whole
// file, as recovery left it), without reading the file again; and, through the door
// (profile_service.h), the store's check of bytes in memory (CheckProfileBytes,
// store_check.h) for the tools that check a file they read themselves.
//
// CheckOpenProfile(handle, report) fills report (store_check.h) and returns true; false,
// with report untouched, when the handle names no open profile.
#pragma once

#include <cstdint>

#include "profile/store/store_check.h"

namespace profkit {

bool CheckOpenProfile(uint32_t handle, CheckReport* report);

}  // namespace profkit
