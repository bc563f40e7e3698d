#include "host/host_profile_reason.h"

#include "host/host_error_name.h"

namespace profkit {

std::string HostProfileStatusName(HostProfileStatus status, uint16_t fileError) {
  // There is no default case; a value outside the listed ones falls through to "general failure".
  switch (status) {
    case HostProfileStatus::kOk:
      return "";
    case HostProfileStatus::kInvalidHandle:
      return "no such open profile";
    case HostProfileStatus::kInvalidParameter:
      return "a name or value out of range";
    case HostProfileStatus::kNotFound:
      return "no such application or key";
    case HostProfileStatus::kBufferTooSmall:
      return "a value larger than its buffer";
    case HostProfileStatus::kBadFormat:
      return "not a well-formed profile";
    case HostProfileStatus::kTooLarge:
      return "larger than a profile file may be";
    case HostProfileStatus::kNoMemory:
      return "not enough memory";
    case HostProfileStatus::kFileError:
      // The only status for which fileError matters; for the others it is ignored.
      return HostErrorName(fileError);
  }
  return "general failure";
}

std::string HostProfileLastReason() {
  return HostProfileStatusName(HostProfileLastError(), HostProfileLastFileError());
}

}  // namespace profkit
