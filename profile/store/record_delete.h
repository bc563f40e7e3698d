// Deleting keys and applications.
//
// Every call clears the status word on entry and stops at the first failed read, write or
// release, leaving its code. Each call is one unit (store_unit.h): a failed call leaves the
// file as it was.
//
// DeleteKey: gives back the key's name, value and record, then unlinks it; deleting the
//   last key of an application removes the application as well (UnlinkApp). Failure with
//   status 0 when the application is missing or has no keys; PRF_NOT_FOUND when it has
//   keys but not this one.
// DeleteApp: gives back every key (name, value, record) along the chain, writes the
//   application with no keys, then UnlinkApp. Failure with status 0 when it is missing.
// UnlinkApp: gives back the application's name and record and takes it out of the chain;
//   its keys are not touched (callers give them back first). Succeeds without change when
//   the application is missing.
#pragma once

#include "host/host_file.h"

namespace profkit {

bool DeleteKey(HostFile file, const char* appName, const char* keyName);
bool DeleteApp(HostFile file, const char* appName);
bool UnlinkApp(HostFile file, const char* appName);

}  // namespace profkit
