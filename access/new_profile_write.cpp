/*
 * Writes contents to a profile in one edit session, closes it, and judges the file by reading it
 * again from its path. Each later stage runs only if the earlier ones succeeded, and records
 * itself in failedIn before returning.
 */
#include "access/new_profile_write.h"

#include <vector>

#include "access/file_bytes.h"
#include "access/profile_walk.h"
#include "profile/service/profile_service.h"

namespace profkit {

Status WriteAndReadBack(const std::string& path, OpenMode mode, const ProfileContents& contents,
                        ReadBack check, NewProfileWrite* written) {
  *written = NewProfileWrite{};
  EditSession session;
  Status result = OpenEditSession(path, mode, &session);
  if (!result.ok()) return result;
  const std::vector<EditOp> ops = DataOpsOf(contents);
  size_t failedAt = 0;
  const Status unit = ApplyAsOneUnit(&session, ops, &failedAt);
  // ApplyAsOneUnit leaves failedAt at ops.size() when no edit failed, so a failed commit does not
  // set editFailed. failedIn needs no change, as it starts as kWrite.
  if (failedAt < ops.size()) {
    written->editFailed = true;
    written->failedEdit = ops[failedAt];
  }
  // The session is closed even when the unit failed, so its handle is released on both paths.
  result = CloseEditSession(&session);
  if (!unit.ok()) return unit;
  if (!result.ok()) return result;

  const FileBytes back = ReadFileBytes(path.c_str());
  if (back.error != HOST_OK) {
    written->failedIn = WriteStep::kReadBack;
    Status s = ReadFailure(back, path);
    s.message = "cannot be read back: " + s.message;
    return s;
  }
  if (!CheckProfileBytes(reinterpret_cast<const uint8_t*>(back.bytes.data()), back.bytes.size())
           .sound()) {
    written->failedIn = WriteStep::kCheck;
    Status s = Failure(StatusKind::kDamaged, "does not pass check");
    s.file = path;
    return s;
  }
  if (check == ReadBack::kSameContents) {
    ProfileContents held;
    if (!ReadProfileContents(back.bytes, &held).ok() || held != contents) {
      written->failedIn = WriteStep::kContents;
      Status s = Failure(StatusKind::kOther, "does not hold the same contents");
      s.file = path;
      return s;
    }
  }
  written->size = back.bytes.size();
  return OkStatus();
}

}  // namespace profkit
