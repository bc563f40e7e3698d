// The host release PROFGEN builds for: the host version number divided by 10 gives 512 for
// release "2.0" (high byte 20, low byte 0 to 9) and 513 for release "2.1" (low byte 10 to
// 19); any other quotient is no release class. Without the switch, a host of no release
// class ends the run with message 6.
#pragma once

#include <cstdint>

namespace profkit {

enum class ReleaseClass { kNone, kRelease20, kRelease21 };

ReleaseClass ReleaseClassOf(uint16_t hostVersion);
// The class of the running host (HostVersion).
ReleaseClass HostReleaseClass();
// The version stamp for a class: "2.0", "2.1", or nullptr for none (nothing is stamped).
const char* ReleaseStamp(ReleaseClass release);

}  // namespace profkit
