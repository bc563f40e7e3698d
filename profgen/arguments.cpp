#include "profgen/arguments.h"

#include <cstring>

#include "host/host_file.h"

namespace {

bool FitsPath(const char* path) {
  return ::strnlen(path, PATH_MAX_BYTES + 1) <= PATH_MAX_BYTES;
}

// A path that is usable and names something whose attributes the host can read.
bool Exists(const char* path) {
  uint32_t attributes = 0;
  return FitsPath(path) && HostQueryAttributes(path, &attributes) == HOST_OK;
}

}  // namespace

bool IsVersionSwitch(const char* argument) {
  return (argument[0] == '-' || argument[0] == '/') && (argument[1] == 'V' || argument[1] == 'v');
}

bool CheckArguments(int count, char* const* arguments, ProfgenArguments* out) {
  if (count < 1 || count > 4) return false;
  *out = ProfgenArguments{};
  if (count == 4) {
    if (!IsVersionSwitch(arguments[3])) return false;
    out->versionGate = false;
  }
  if (count >= 3) {
    if (IsVersionSwitch(arguments[2])) {
      out->versionGate = false;
    } else {
      if (!Exists(arguments[2])) return false;
      out->updateScript = arguments[2];
    }
  }
  if (count >= 2) {
    if (!Exists(arguments[1])) return false;
    out->rcScript = arguments[1];
  }
  // The profile need exist only when it is the only argument; with a script it is created.
  if (!FitsPath(arguments[0])) return false;
  if (count == 1 && !Exists(arguments[0])) return false;
  out->profile = arguments[0];
  return true;
}
