// Why the host's profile services last failed on the calling thread, in words, for the
// diagnostics of the programs that use them (DPYSETUP, PRFLIFT). Reads
// HostProfileLastError and, for a file error, HostProfileLastFileError (host_profile.h);
// changes nothing.
#pragma once

#include <string>

#include "host/host_profile.h"

namespace profkit {

// Words for a status ("not a well-formed profile", "permission denied", ...); a file
// error is named by its host code. "" for kOk.
std::string HostProfileStatusName(HostProfileStatus status, uint16_t fileError);

// The same for the calling thread's last failed call.
std::string HostProfileLastReason();

}  // namespace profkit
