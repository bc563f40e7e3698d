#include "profgen/engine_reason.h"

#include "host/host_error_name.h"
#include "host/host_file.h"
#include "profile/service/profile_service.h"

namespace profkit {

namespace {

// What the host says when the file is opened for writing; "" when it can be, and when held
// (this process has it open) and the open meets that lock.
std::string WriteProbe(const char* path, bool held) {
  HostOpenOptions options;
  options.access = HostAccess::kReadWrite;
  options.action = HostOpenAction::kOpenExisting;
  options.denyWrite = false;
  const HostOpenResult opened = HostOpen(path, options);
  if (held && opened.error == HOST_SHARING_VIOLATION) return "";
  if (opened.error != HOST_OK) return HostErrorName(opened.error);
  HostClose(opened.handle);
  return "";
}

}  // namespace

void ClearEngineReason() {
  ClearErrorHookRecord();
  ClearEngineStatus();
}

std::string EngineReason(const char* profilePath) {
  // The API routines and program-list handlers announce through the hook; a profile
  // handler leaves its code only in the status word, which the next request resets.
  const uint16_t code = FailedRequestCode();
  if (code == PRF_OK) return "";
  std::string reason = EngineErrorName(code);
  if (code == PRF_WRITE_FAILED || code == PRF_OPEN_FAILED || code == PRF_PL_WRITE_FAILED) {
    // A failed write of a profile this run holds open meets the run's own lock in the
    // probe: that says nothing about why the write failed.
    const bool held = code != PRF_OPEN_FAILED;
    const std::string host = WriteProbe(profilePath, held);
    if (!host.empty()) reason += ": " + host;
  }
  return reason;
}

}  // namespace profkit
