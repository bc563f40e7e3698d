#include "profgen/arguments.h"

#include <cstring>

#include "host/host_error_name.h"
#include "host/host_file.h"

namespace profkit {

namespace {

bool FitsPath(const char* path) {
  return ::strnlen(path, PATH_MAX_BYTES + 1) <= PATH_MAX_BYTES;
}

// A path that is usable and names something whose attributes the host can read. On failure
// *why says which of the two it is not.
bool Exists(const char* path, std::string* why) {
  if (!FitsPath(path)) {
    *why = "path longer than " + std::to_string(PATH_MAX_BYTES) + " bytes";
    return false;
  }
  uint32_t attributes = 0;
  const HostError error = HostQueryAttributes(path, &attributes);
  if (error == HOST_OK) return true;
  *why = HostErrorName(error);
  return false;
}

bool Refuse(std::string* reason, const std::string& text) {
  if (reason != nullptr) *reason = text;
  return false;
}

}  // namespace

bool IsVersionSwitch(const char* argument) {
  if (argument[0] == '-') return argument[1] == 'V' || argument[1] == 'v';
  if (argument[0] == '/') {
    return (argument[1] == 'V' || argument[1] == 'v') && std::strchr(argument + 1, '/') == nullptr;
  }
  return false;
}

bool CheckArguments(int count, char* const* arguments, ProfgenArguments* out, std::string* reason) {
  if (count < 1 || count > 4) {
    return Refuse(reason, "expected 1 to 4 arguments, got " +
                              std::to_string(count < 0 ? 0 : count) + " (see: profgen --help)");
  }
  *out = ProfgenArguments{};
  std::string why;
  if (count == 4) {
    if (!IsVersionSwitch(arguments[3])) {
      return Refuse(reason,
                    std::string(arguments[3]) +
                        ": the fourth argument must be the switch -V (see: profgen --help)");
    }
    out->versionGate = false;
  }
  if (count >= 3) {
    if (IsVersionSwitch(arguments[2])) {
      out->versionGate = false;
    } else {
      if (!Exists(arguments[2], &why)) {
        return Refuse(reason, std::string(arguments[2]) + ": update script: " + why);
      }
      out->updateScript = arguments[2];
    }
  }
  if (count >= 2) {
    if (!Exists(arguments[1], &why)) {
      return Refuse(reason, std::string(arguments[1]) + ": RC script: " + why);
    }
    out->rcScript = arguments[1];
  }
  // The profile need exist only when it is the only argument; with a script it is created.
  if (!FitsPath(arguments[0])) {
    return Refuse(reason, std::string(arguments[0]) + ": profile: path longer than " +
                              std::to_string(PATH_MAX_BYTES) + " bytes");
  }
  // "--help" and "--version" are answered only as the sole argument; elsewhere a profile
  // of that name would be created where the user asked for the option.
  if (count > 1 &&
      (std::strcmp(arguments[0], "--help") == 0 || std::strcmp(arguments[0], "--version") == 0)) {
    uint32_t attributes = 0;
    if (HostQueryAttributes(arguments[0], &attributes) != HOST_OK) {
      return Refuse(reason, std::string(arguments[0]) +
                                ": an option only as the sole argument; a new profile of that "
                                "name is not created (name it ./" +
                                arguments[0] + ")");
    }
  }
  if (count == 1 && !Exists(arguments[0], &why)) {
    return Refuse(reason, std::string(arguments[0]) + ": profile: " + why +
                              " (a new profile needs an RC script)");
  }
  out->profile = arguments[0];
  return true;
}

}  // namespace profkit
