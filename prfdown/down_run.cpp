#include "prfdown/down_run.h"

#include <cinttypes>
#include <cstdio>

#include "format/newer_records.h"
#include "host/host_error_name.h"
#include "host/host_file.h"
#include "prfdown/backup_restore.h"
#include "prfdown/classic_probe.h"
#include "prfdown/convert.h"
#include "prfdown/down_names.h"
#include "prfdown/replace_file.h"
#include "prfdown/stream_convert.h"
#include "prfdown/temp_file.h"

namespace profkit {

namespace {

std::string Hex32(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIX32, v);
  return text;
}

std::string FormatReason(const ConvertReport& r) {
  std::string at = " at offset " + std::to_string(r.offset);
  switch (r.fault) {
    case ConvertFault::kNone:
      break;
    case ConvertFault::kBadMagic:  // the caller looks closer (classic_probe.h)
      return "not in the newer profile format: no magic 0xAABBCCDD at offset 0";
    case ConvertFault::kWrongTag:
      return "in the newer format, damaged: record of tag " + Hex32(r.tag) + at +
             " where an application record must stand; the file is unchanged";
    case ConvertFault::kTruncated:
      return "in the newer format, damaged: record" + at +
             " runs past the end of the file; the file is unchanged";
    case ConvertFault::kNameTooLong:
      return "cannot convert: name of " + std::to_string(r.length) + " bytes in the record" + at +
             " is longer than the classic format holds (" + std::to_string(NEWER_MAX_NAME) + ")";
    case ConvertFault::kValueTooLong:
      return "cannot convert: value of " + std::to_string(r.length) + " bytes in the record" + at +
             " is longer than the classic format holds (" + std::to_string(NEWER_MAX_VALUE) + ")";
    case ConvertFault::kTooLarge:
      return "cannot convert: the output passes the 4 GB limit of the classic format";
    case ConvertFault::kNameWithoutNul:
      return "in the newer format, damaged: name in the record" + at +
             " does not end in NUL; the file is unchanged";
    case ConvertFault::kOutputFull:
      return "internal error: output buffer too small";
    case ConvertFault::kReadFailed:
      return "cannot read";
  }
  return "cannot convert";
}

std::string ReplaceReason(HostError err, const ReplaceReport& r, uint64_t length,
                          const std::string& temp) {
  HostEntryKind kind = HostEntryKind::kRegular;
  const bool backupTaken = r.step == ReplaceStep::kRenameInput && err == HOST_ACCESS_DENIED &&
                           HostQueryEntry(r.backupName.c_str(), &kind) == HOST_OK;
  std::string code = HostErrorName(err);
  switch (r.step) {
    case ReplaceStep::kNone:
      break;
    case ReplaceStep::kWrite:
      if (err == HOST_DISK_FULL && r.written != length) {
        return "wrote only " + std::to_string(r.written) + " of " + std::to_string(length) +
               " bytes to the temporary file " + temp + "; the file is unchanged";
      }
      return "cannot write the temporary file " + temp + ": " + code + "; the file is unchanged";
    case ReplaceStep::kFlush:
      return "cannot put the temporary file " + temp + " on disk: " + code +
             "; the file is unchanged";
    case ReplaceStep::kRenameInput:
      // The host refuses to rename onto a name that is taken, and calls that access denied.
      if (backupTaken) {
        return "cannot rename it to the backup " + r.backupName +
               ": the backup name exists (left by an earlier run, or another conversion's); "
               "the file is unchanged";
      }
      return "cannot rename it to the backup " + r.backupName + ": " + code +
             "; the file is unchanged";
    case ReplaceStep::kRenameTemp:
      return "cannot rename the converted file " + temp + " to it: " + code +
             "; the original is kept as " + r.backupName;
    case ReplaceStep::kDeleteBackup:
      return "converted, but cannot delete the backup " + r.backupName + ": " + code;
    case ReplaceStep::kSyncDirectory:
      return "converted, but cannot put the directory's new entries on disk: " + code;
    case ReplaceStep::kCloseTemp:
      return "converted, but cannot close the converted file: " + code;
    case ReplaceStep::kCloseInput:
      return "converted, but cannot close the original: " + code;
  }
  return code;
}

// Holds the run's handles and closes whatever is still open when the run ends.
struct Handles {
  HostFile input = HOST_NO_FILE;
  HostFile temp = HOST_NO_FILE;
  bool tempCreated = false;  // this run made the temporary file
  bool keepTemp = false;     // it holds the only complete converted copy
  ~Handles() {
    if (temp != HOST_NO_FILE) HostClose(temp);
    if (input != HOST_NO_FILE) HostClose(input);
  }
};

DownOutcome Fail(const std::string& path, int status, const std::string& reason) {
  return DownOutcome{status, "prfdown: " + path + ": " + reason, ""};
}

// The input's deny-write handle: the one the backup's restoration left, else the input
// opened now.
DownOutcome OpenInput(const NlsInfo& nls, const std::string& path, Handles& h,
                      std::string* notice) {
  const RestoreResult restored = RestoreMissingFromBackup(nls, path, true);
  switch (restored.outcome) {
    case RestoreOutcome::kNone:
    case RestoreOutcome::kWaiting:  // FindMissingBackup's alone
      break;
    case RestoreOutcome::kRestored:
      *notice = "prfdown: " + path + ": " + restored.reason;
      h.input = restored.handle;
      return DownOutcome{};
    case RestoreOutcome::kHeld:
      return Fail(path, HOST_SHARING_VIOLATION, "cannot open: no such file; " + restored.reason);
    case RestoreOutcome::kNotComplete:
      return Fail(path, HOST_FILE_NOT_FOUND, "cannot open: no such file; " + restored.reason);
    case RestoreOutcome::kFailed:
      return Fail(path, restored.error, restored.reason);
  }
  HostOpenOptions inputMode;
  inputMode.access = HostAccess::kReadWrite;
  inputMode.action = HostOpenAction::kOpenExisting;
  inputMode.denyWrite = true;
  inputMode.writeThrough = true;
  const HostOpenResult opened = HostOpen(path.c_str(), inputMode);
  if (opened.error != HOST_OK) {
    // The host refuses a directory as access denied; the line says what it is.
    uint32_t attributes = 0;
    if (opened.error == HOST_ACCESS_DENIED &&
        HostQueryAttributes(path.c_str(), &attributes) == HOST_OK &&
        (attributes & HOST_ATTR_DIRECTORY) != 0) {
      return Fail(path, opened.error, "cannot open: it is a directory, not a profile file");
    }
    return Fail(path, opened.error, "cannot open: " + HostErrorName(opened.error));
  }
  h.input = opened.handle;
  return DownOutcome{};
}

// A side name must be free or hold a regular file of a conversion; anything else there (a
// symbolic link, a pipe, a device, a socket) is not ours and is never opened, followed or
// removed. A directory is left to the steps that meet it (as a name that is taken).
DownOutcome ProbeSideName(const std::string& path, const std::string& side, const char* role) {
  HostEntryKind kind = HostEntryKind::kRegular;
  if (HostQueryEntry(side.c_str(), &kind) != HOST_OK) return DownOutcome{};
  if (kind == HostEntryKind::kRegular || kind == HostEntryKind::kDirectory) return DownOutcome{};
  const char* what = kind == HostEntryKind::kSymlink
                         ? "a symbolic link: refused, not followed"
                         : "not a regular file (a pipe, device or socket): refused, not opened";
  return Fail(path, HOST_FILE_EXISTS,
              std::string("the ") + role + " name " + side + " is " + what +
                  ", left as it is; the file is unchanged");
}

DownOutcome RunSteps(const NlsInfo& nls, const std::string& path, const std::string& tempName,
                     Handles& h, std::string* notice) {
  if (DownOutcome side = ProbeSideName(path, tempName, "temporary"); side.status != DOWN_OK) {
    return side;
  }
  const std::string backupName = DeriveSideName(nls, path, DOWN_BACKUP_SUFFIX);
  if (DownOutcome side = ProbeSideName(path, backupName, "backup"); side.status != DOWN_OK) {
    return side;
  }
  if (DownOutcome opened = OpenInput(nls, path, h, notice); opened.status != DOWN_OK) {
    return opened;
  }

  // The temporary file becomes the input: it is created with the input's permissions, so
  // that a private profile does not become readable by others. Unknown, it is private.
  uint32_t permissions = 0600;
  (void)HostFilePermissions(h.input, &permissions);  // left as it is when unknown
  const TempFileResult temp = CreateTempFile(tempName, permissions);
  if (temp.error != HOST_OK) {
    std::string reason =
        "cannot create the temporary file " + tempName + ": " + HostErrorName(temp.error);
    if (temp.held) reason += " (another conversion is using it)";
    if (temp.staleKept) {
      reason = "cannot remove the temporary file " + tempName +
               " left by an interrupted conversion: " + HostErrorName(temp.error);
    }
    return Fail(path, temp.error, reason);
  }
  h.temp = temp.handle;
  h.tempCreated = true;
  // The umask took bits away from the mode asked for, and a new file belongs to whoever
  // runs the converter: the file that takes the input's place gets the input's mode and,
  // run as root, its owner and group. Best effort: a mode that cannot be copied is no
  // reason to refuse the conversion.
  (void)HostCopyModeAndOwner(h.input, h.temp);

  uint64_t size = 0;
  HostError err = HostFileSize(h.input, &size);
  if (err != HOST_OK) return Fail(path, err, "cannot query the size: " + HostErrorName(err));
  if (size == 0) return Fail(path, DOWN_BAD_FORMAT, "not in the newer profile format: empty file");
  // The classic format addresses at most 4 GB; so does one host read.
  if (size > 0xFFFFFFFFu) {
    return Fail(path, DOWN_BAD_FORMAT,
                "cannot convert: the file passes the 4 GB limit of the classic format");
  }

  const HostFile tempFile = h.temp;
  const StreamResult run = StreamConvert(
      nls, h.input, size, REPLACE_WRITE_PIECE,
      [tempFile](const uint8_t* bytes, uint32_t n, uint32_t* stored) {
        return WriteTempPiece(tempFile, bytes, n, stored);
      },
      [tempFile](uint64_t offset, const uint8_t* bytes, uint32_t n, uint32_t* stored) {
        return PatchTemp(tempFile, offset, bytes, n, stored);
      });
  if (run.noMemory) {
    return Fail(path, HOST_NOT_ENOUGH_MEMORY,
                "cannot hold " + std::to_string(run.blockSize) +
                    " bytes for the conversion: " + HostErrorName(HOST_NOT_ENOUGH_MEMORY));
  }
  // What the run reports does not depend on where the reading stopped: a read failure
  // anywhere in the input comes first, then a fault of the input, then a failed write.
  if (run.readError != HOST_OK) {
    return Fail(path, run.readError, "cannot read: " + HostErrorName(run.readError));
  }
  // Converting part of a file would lose the rest without a word.
  if (run.shortRead) {
    return Fail(
        path, HOST_GEN_FAILURE,
        "read only " + std::to_string(run.readEnd) + " of " + std::to_string(size) + " bytes");
  }
  if (!run.converted) {
    // A file without the magic: already converted, damaged or no profile at all; the
    // status is the same, the line says which.
    if (run.report.fault == ConvertFault::kBadMagic) {
      const NotNewerProbe probe = ProbeNotNewerFile(h.input, size);
      DownOutcome failed = Fail(path, DOWN_BAD_FORMAT, probe.reason);
      failed.alreadyClassic = probe.kind == NotNewerKind::kSoundClassic;
      return failed;
    }
    return Fail(path, DOWN_BAD_FORMAT, FormatReason(run.report));
  }
  if (run.writeFailed) {
    ReplaceReport failed;
    failed.step = ReplaceStep::kWrite;
    failed.written = run.written;
    // The host reported no error yet stored less: the disk took no more.
    err = run.writeError != HOST_OK ? run.writeError : HOST_DISK_FULL;
    return Fail(path, err, ReplaceReason(err, failed, run.length, tempName));
  }

  ReplaceReport replace;
  err = ReplaceFile(nls, h.input, h.temp, path, tempName, &replace);
  // Once the input is the backup, the temporary file is the converted copy (or, after the
  // rename onto the input name, already the input).
  h.keepTemp = replace.step != ReplaceStep::kFlush && replace.step != ReplaceStep::kRenameInput;
  if (err != HOST_OK) return Fail(path, err, ReplaceReason(err, replace, run.length, tempName));
  return DownOutcome{};
}

}  // namespace

DownOutcome RunDown(const NlsInfo& nls, const std::string& path) {
  const std::string tempName = DeriveSideName(nls, path, DOWN_TEMP_SUFFIX);
  Handles h;
  std::string notice;
  DownOutcome outcome = RunSteps(nls, path, tempName, h, &notice);
  // The input is unchanged under its name: the temporary file holds nothing that is not in
  // it. Removed while both are still held, so no other run meets it half gone.
  if (outcome.status != DOWN_OK && h.tempCreated && !h.keepTemp &&
      HostDelete(tempName.c_str()) != HOST_OK) {
    outcome.message += "; the temporary file " + tempName + " stays behind";
  }
  outcome.notice = notice;
  return outcome;
}

}  // namespace profkit
