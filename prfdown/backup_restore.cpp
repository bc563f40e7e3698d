#include "prfdown/backup_restore.h"

#include "host/host_error_name.h"
#include "prfdown/down_names.h"
#include "prfdown/replace_file.h"
#include "prfdown/stream_convert.h"

namespace profkit {

namespace {

// Takes the result by value and returns the finished copy. A handle still held is closed here,
// which also gives up the lock, so failure paths need no cleanup of their own.
RestoreResult Outcome(RestoreResult r, RestoreOutcome outcome, HostError error,
                      const std::string& reason) {
  if (r.handle != HOST_NO_FILE) {
    HostClose(r.handle);
    r.handle = HOST_NO_FILE;
  }
  r.outcome = outcome;
  r.error = error;
  r.reason = reason;
  return r;
}

// Whether the held backup is a whole profile in the newer format; a read failure or a lack
// of memory is the host's code in *error.
bool IsWholeNewerProfile(const NlsInfo& nls, HostFile backup, HostError* error) {
  uint64_t size = 0;
  *error = HostFileSize(backup, &size);
  if (*error != HOST_OK) return false;
  // An empty file, or one whose size does not fit in 32 bits, is refused with *error still
  // HOST_OK, which the caller reports as kNotComplete rather than kFailed.
  if (size == 0 || size > 0xFFFFFFFFu) return false;
  const StreamResult check = CheckNewerFile(nls, backup, size);
  if (check.noMemory) {
    *error = HOST_NOT_ENOUGH_MEMORY;
  } else if (check.readError != HOST_OK) {
    *error = check.readError;
  } else if (check.shortRead) {
    *error = HOST_GEN_FAILURE;
  }
  return *error == HOST_OK && check.converted;
}

}  // namespace

namespace {

// RestoreMissingFromBackup, or with put false its checks alone, read-only.
RestoreResult Examine(const NlsInfo& nls, const std::string& path, bool put, bool keepHandle) {
  RestoreResult r;
  if (HostQueryAttributes(path.c_str(), nullptr) != HOST_FILE_NOT_FOUND) return r;
  r.backupName = DeriveSideName(nls, path, DOWN_BACKUP_SUFFIX);
  const char* backup = r.backupName.c_str();
  // Only a regular file of its own is a backup of ours: a symbolic link is not followed.
  HostEntryKind kind = HostEntryKind::kOther;
  if (HostQueryEntry(backup, &kind) != HOST_OK || kind != HostEntryKind::kRegular) return r;
  HostOpenOptions mode;
  mode.noFollow = true;
  // Read-only with deny-write still meets the lock of a conversion under way.
  mode.access = put ? HostAccess::kReadWrite : HostAccess::kReadOnly;
  mode.action = HostOpenAction::kOpenExisting;
  mode.denyWrite = true;
  const HostOpenResult opened = HostOpen(backup, mode);
  if (opened.error == HOST_SHARING_VIOLATION) {
    return Outcome(r, RestoreOutcome::kHeld, opened.error,
                   "its backup " + r.backupName + " is held by a conversion under way");
  }
  if (opened.error == HOST_FILE_NOT_FOUND) return r;  // put back by another run meanwhile
  if (opened.error != HOST_OK) {
    return Outcome(r, RestoreOutcome::kFailed, opened.error,
                   "missing, and its backup " + r.backupName +
                       " cannot be opened: " + HostErrorName(opened.error));
  }
  r.handle = opened.handle;
  HostError error = HOST_OK;
  if (!IsWholeNewerProfile(nls, r.handle, &error)) {
    if (error != HOST_OK) {
      return Outcome(
          r, RestoreOutcome::kFailed, error,
          "missing, and its backup " + r.backupName + " cannot be read: " + HostErrorName(error));
    }
    return Outcome(r, RestoreOutcome::kNotComplete, HOST_OK,
                   "its backup " + r.backupName +
                       " is not a whole profile in the newer format and is left as it is");
  }
  if (!put) {
    return Outcome(r, RestoreOutcome::kWaiting, HOST_OK,
                   "missing; its backup " + r.backupName +
                       ", left by an interrupted conversion, holds the whole profile in the "
                       "newer format: the next prfdown run on this name puts it back and "
                       "converts it");
  }
  error = HostRename(backup, path.c_str());
  if (error != HOST_OK) {
    // Another program made the file meanwhile: that one is the file now.
    if (HostQueryAttributes(path.c_str(), nullptr) == HOST_OK) {
      return Outcome(r, RestoreOutcome::kNone, HOST_OK, "");
    }
    return Outcome(
        r, RestoreOutcome::kFailed, error,
        "missing, and its backup " + r.backupName + " cannot be put back: " + HostErrorName(error));
  }
  // The name must survive a crash, or the file would be found missing again.
  error = SyncDirectories(path, r.backupName);
  if (error != HOST_OK) {
    return Outcome(
        r, RestoreOutcome::kFailed, error,
        "put back from its backup " + r.backupName +
            ", but cannot put the directory's new entry on disk: " + HostErrorName(error));
  }
  r.outcome = RestoreOutcome::kRestored;
  r.reason =
      "missing; put back from its backup " + r.backupName + ", left by an interrupted conversion";
  if (!keepHandle) {
    HostClose(r.handle);
    r.handle = HOST_NO_FILE;
  }
  return r;
}

}  // namespace

RestoreResult RestoreMissingFromBackup(const NlsInfo& nls, const std::string& path,
                                       bool keepHandle) {
  return Examine(nls, path, true, keepHandle);
}

RestoreResult FindMissingBackup(const NlsInfo& nls, const std::string& path) {
  return Examine(nls, path, false, false);
}

}  // namespace profkit
