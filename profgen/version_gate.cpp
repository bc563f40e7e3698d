#include "profgen/version_gate.h"

#include "host/host_env.h"

namespace profkit {

ReleaseClass ReleaseClassOf(uint16_t hostVersion) {
  // Versions 5120 to 5129 give 512, and 5130 to 5139 give 513.
  switch (hostVersion / 10) {
    case 512:
      return ReleaseClass::kRelease20;
    case 513:
      return ReleaseClass::kRelease21;
    default:
      return ReleaseClass::kNone;
  }
}

ReleaseClass HostReleaseClass() {
  return ReleaseClassOf(HostVersion());
}

const char* ReleaseStamp(ReleaseClass release) {
  switch (release) {
    case ReleaseClass::kRelease20:
      return "2.0";
    case ReleaseClass::kRelease21:
      return "2.1";
    case ReleaseClass::kNone:
      break;
  }
  return nullptr;
}

}  // namespace profkit
