#include "prfdown/temp_file.h"

namespace profkit {

namespace {

// Rounds of "exists, but stale" before the run gives up: another program keeps making the
// file as fast as this one removes it.
constexpr int kAttempts = 8;

HostOpenOptions HeldMode(HostOpenAction action, uint32_t permissions) {
  HostOpenOptions mode;
  // A file found at the name is opened only when it is a regular file of its own: never
  // through a symbolic link, never a pipe or device that could block or answer.
  mode.noFollow = true;
  mode.access = HostAccess::kReadWrite;
  mode.action = action;
  mode.denyWrite = true;
  mode.createPermissions = permissions;
  return mode;
}

}  // namespace

TempFileResult CreateTempFile(const std::string& tempName, uint32_t permissions) {
  TempFileResult result;
  const char* name = tempName.c_str();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const HostOpenResult created =
        HostOpen(name, HeldMode(HostOpenAction::kCreateNew, permissions));
    if (created.error == HOST_OK) {
      result.handle = created.handle;
      return result;
    }
    // The file this open made was locked first by another run, which took it for a stale
    // one (it probes files it finds at the name): that run is using the name.
    if (created.error == HOST_SHARING_VIOLATION) {
      result.held = true;
      result.error = HOST_FILE_EXISTS;
      return result;
    }
    if (created.error != HOST_FILE_EXISTS) {
      result.error = created.error;
      return result;
    }
    HostEntryKind kind = HostEntryKind::kRegular;
    if (HostQueryEntry(name, &kind) == HOST_OK && kind != HostEntryKind::kRegular) break;
    const HostOpenResult left = HostOpen(name, HeldMode(HostOpenAction::kOpenExisting, 0));
    if (left.error == HOST_FILE_NOT_FOUND) continue;  // gone meanwhile: create it again
    if (left.error != HOST_OK) {
      result.held = left.error == HOST_SHARING_VIOLATION;
      break;
    }
    // No running conversion holds it: a dead one left it. Removed while held.
    const HostError removed = HostDelete(name);
    HostClose(left.handle);
    if (removed != HOST_OK && removed != HOST_FILE_NOT_FOUND) {
      result.error = removed;
      result.staleKept = true;
      return result;
    }
  }
  result.error = HOST_FILE_EXISTS;
  return result;
}

}  // namespace profkit
