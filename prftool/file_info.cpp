/*
 * Gathers the facts about one file: its format, what the structure check found, and what a journal
 * or a conversion's backup beside it means. InspectFile looks at the backup first, then reads the
 * bytes with the journal taken into account, and hands a classic image, or a newer file converted
 * in memory, to InspectClassic. An early return leaves the later facts unfilled.
 */
#include "prftool/file_info.h"

#include "access/file_bytes.h"
#include "access/profile_walk.h"
#include "common/nls.h"
#include "prfdown/backup_restore.h"
#include "prfdown/down_names.h"
#include "prftool/newer_read.h"
#include "profile/service/profile_service.h"

namespace profkit {

namespace {

// The facts a classic image gives: the check, the stamp, the counts.
void InspectClassic(const std::string& bytes, FileInfo* info) {
  const CheckReport report =
      CheckProfileBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (!report.readable) {
    info->format = FileFormat::kNotAProfile;
    info->reason = std::to_string(bytes.size()) + " bytes, shorter than the 20-byte header";
    return;
  }
  const bool signature = bytes.substr(0, 4) == std::string(4, '\xff');
  // A missing signature alone does not rule a profile out: with at most one problem listed, the
  // file is still reported as a damaged one. Two or more problems without the signature make it
  // something else.
  if (!signature && report.problems.size() > 1) {
    info->format = FileFormat::kNotAProfile;
    info->reason = "no signature 0xFFFFFFFF at offset 0";
    return;
  }
  info->read = true;
  info->sound = report.problems.empty();
  info->problems = report.problems.size();
  if (!report.problems.empty()) {
    info->firstOffset = report.problems[0].offset;
    info->firstProblem = report.problems[0].message;
  }
  info->applications = report.applications;
  info->keys = report.keys;
  info->freeBytes = report.freeBlockBytes;
  // The lookup also runs on an image with problems; a broken path to the value only leaves the
  // file unstamped.
  const ValueLookup stamp = LookUpValue(bytes, "VX_INFO", "Version");
  if (stamp.path.ok() && stamp.found) {
    info->stamped = true;
    info->stamp = stamp.value;
  }
}

std::string JournalWords(const JournalNote& j) {
  switch (j.state) {
    case JournalState::kNone:
      return "";
    case JournalState::kValid:
      return "an edit was cut short: the next open rolls back " + std::to_string(j.bytes) +
             " bytes and restores the length " + std::to_string(j.originalLength) +
             " (the facts above are of the file as it will be then)";
    case JournalState::kCompleted:
      return "left by an edit that completed; the next open removes it";
    case JournalState::kIncomplete:
      return "incomplete, never applied; the next open removes it";
    case JournalState::kForeign:
      return "made for another file of this name; the next open removes it";
    case JournalState::kUnreadable:
      return "cannot be read";
  }
  return "";
}

}  // namespace

const char* FileFormatWord(FileFormat format) {
  switch (format) {
    case FileFormat::kMissing:
      return "missing";
    case FileFormat::kUnreadable:
      return "unreadable";
    case FileFormat::kEmpty:
      return "empty";
    case FileFormat::kClassic:
      return "classic";
    case FileFormat::kNewer:
      return "newer";
    case FileFormat::kNotAProfile:
      return "not a profile";
  }
  return "unreadable";
}

FileInfo InspectFile(const std::string& path, std::istream& in) {
  FileInfo info;
  info.path = path;
  // Standard input has no path to derive a backup name from.
  if (path != "-") {
    NlsInfo nls;
    InitNls(0, 0, &nls);
    info.backupName = DeriveSideName(nls, path, DOWN_BACKUP_SUFFIX);
    const RestoreResult waiting = FindMissingBackup(nls, path);
    if (waiting.outcome != RestoreOutcome::kNone) info.backup = waiting.reason;
    if (!FileExists(path.c_str())) {
      uint32_t attributes = 0;
      // FileExists is false for a directory as well, so only the host's not-found code means
      // missing. Any other case goes on to the read. A waiting backup noted above stays in info
      // even when the file is missing.
      if (HostQueryAttributes(path.c_str(), &attributes) == HOST_FILE_NOT_FOUND) {
        info.format = FileFormat::kMissing;
        return info;
      }
    } else if (FileExists(info.backupName.c_str())) {
      info.backup = "a conversion's backup " + info.backupName +
                    " is there too: a conversion under way, or one cut short after its swap";
    }
  }
  const FileBytes file = ReadProfileInput(path, in, JournalMode::kView);
  if (file.error != HOST_OK) {
    info.format = FileFormat::kUnreadable;
    info.reason = file.reason;
    return info;
  }
  // Counts the bytes as read, so with a valid journal this is the length after the rollback.
  info.size = file.bytes.size();
  info.journal = JournalWords(file.journal);
  // Must come before InspectClassic, which would call zero bytes not a profile for being shorter
  // than the header.
  if (file.bytes.empty()) {
    info.format = FileFormat::kEmpty;
    return info;
  }
  if (!NewerFormatReason(file.bytes).empty()) {
    info.format = FileFormat::kNewer;
    std::string classic, reason;
    if (!ConvertNewerInMemory(file.bytes, &classic, &reason)) {
      // A failed conversion counts as one problem, and the format stays kNewer.
      info.problems = 1;
      info.firstProblem = reason;
      return info;
    }
    InspectClassic(classic, &info);
    // Set again because InspectClassic may have put kNotAProfile there, judging the converted
    // image and not the file. The free bytes are cleared since they too were counted in that
    // image.
    info.format = FileFormat::kNewer;
    info.freeBytes = 0;
    return info;
  }
  // Set before the call, so that InspectClassic can still change it to kNotAProfile.
  info.format = FileFormat::kClassic;
  InspectClassic(file.bytes, &info);
  return info;
}

}  // namespace profkit
