// Host error codes in words: the one table every program uses when it tells a user why a
// host operation failed, so that one failure reads the same from every tool. Diagnostics
// name the reason, never the number, so that a user needs no code list to read them.
#pragma once

#include <string>

#include "host/host_error.h"

namespace profkit {

// A short lower-case text for a host error code ("no such file", "permission denied",
// "disk full", ...); "general failure" for 31 and for any code without a text of its own.
std::string HostErrorName(HostError error);

}  // namespace profkit
