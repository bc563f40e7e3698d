// RestoreMissingFromBackup: puts back a profile that a conversion cut short left under its
// backup name only (killed between renaming the input to the backup and renaming the
// converted file to the input's name), so that the next run does not find the file gone.
//
// Only when path names nothing and its backup name (down_names.h) names a regular file
// itself (a symbolic link there is never followed).
// The backup is opened with deny-write sharing first: a running conversion holds it through
// its whole swap, so a backup that cannot be locked is in use and is left alone (kHeld).
// It is put back only when it holds a whole profile in the newer format (its records end
// exactly at its end, as the converter checks them): the input was renamed to the backup
// only after such a check, so anything else is not a backup of ours (kNotComplete). Then
// it is renamed to path (the host refuses when a file appeared there meanwhile: kNone, the
// caller goes on with that one) and the directory synced; the lock is kept throughout.
//
// keepHandle: on kRestored, handle is the restored file, open for reading and writing with
// deny-write sharing; otherwise it is closed.
#pragma once

#include <string>

#include "common/nls.h"
#include "host/host_file.h"

namespace profkit {

enum class RestoreOutcome {
  kNone,         // path exists, or there is no backup: nothing to do
  kRestored,     // the backup is the file at path again
  kHeld,         // a running conversion holds the backup
  kNotComplete,  // the backup is not a whole profile in the newer format: left alone
  kFailed,       // opening, reading, renaming or syncing failed (error, reason)
  kWaiting,      // FindMissingBackup: the backup would be put back (reason says so)
};

struct RestoreResult {
  RestoreOutcome outcome = RestoreOutcome::kNone;
  HostError error = HOST_OK;
  std::string backupName;
  std::string reason;  // one line's text, without the name of the file: what happened
  HostFile handle = HOST_NO_FILE;
};

RestoreResult RestoreMissingFromBackup(const NlsInfo& nls, const std::string& path,
                                       bool keepHandle);

// The same checks without writing anything, for a reader that only reports: the backup is
// opened read-only (with deny-write, which meets a running conversion's lock), and where
// RestoreMissingFromBackup would put it back the outcome is kWaiting, with a reason that
// says the next prfdown run will. Never renames, never keeps a handle.
RestoreResult FindMissingBackup(const NlsInfo& nls, const std::string& path);

}  // namespace profkit
