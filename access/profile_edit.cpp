#include "access/profile_edit.h"

#include "access/file_bytes.h"
#include "access/text_escape.h"
#include "format/classic_records.h"
#include "host/host_error_name.h"
#include "host/host_file.h"
#include "host/host_lock_holder.h"
#include "profile/service/profile_service.h"

namespace profkit {

namespace {

// The first code the error hook recorded since it was last cleared, 0 when none.
uint32_t FirstRecordedCode() {
  const std::vector<ErrorHookCall> calls = ErrorHookRecord();
  return calls.empty() ? 0 : calls.front().code;
}

// The engine's failure of the request just made: its code (FailedRequestCode) and, in the
// engine's words with the code, why. Callers clear the hook's record right before the
// request.
Status RequestFailure(const char* what) {
  const uint16_t code = FailedRequestCode();
  std::string text = code == PRF_OK ? "refused" : EngineErrorName(code);
  if (EngineErrorText(code) != nullptr) text += " (" + std::to_string(code) + ")";
  // A unit that could not reach the file says which step failed and why.
  const UnitFailure unit = LastUnitFailure();
  if (code == PRF_WRITE_FAILED && unit.step != nullptr) {
    text += ": " + std::string(unit.step) + ": " + HostErrorName(unit.hostError);
  }
  Status s = Failure(StatusKind::kEngine, std::string(what) + ": " + text);
  s.engineCode = code;
  return s;
}

Status HostFailure(HostError error, std::string message) {
  Status s =
      Failure(error == HOST_SHARING_VIOLATION                                ? StatusKind::kInUse
              : error == HOST_FILE_NOT_FOUND || error == HOST_PATH_NOT_FOUND ? StatusKind::kNotFound
                                                                             : StatusKind::kHost,
              std::move(message));
  s.hostCode = error;
  return s;
}

// The service reports only that the open failed; ask the host, without creating anything,
// what stands in the way.
Status OpenFailure(const std::string& path) {
  uint32_t attributes = 0;
  const HostError present = HostQueryAttributes(path.c_str(), &attributes);
  if (present == HOST_OK && (attributes & HOST_ATTR_DIRECTORY) != 0) {
    return Failure(StatusKind::kInvalidArgument, "is a directory");
  }
  HostOpenOptions probe;
  probe.access = HostAccess::kReadOnly;
  probe.action = HostOpenAction::kOpenExisting;
  probe.denyWrite = true;  // meets the lock of another program that has it open for editing
  const HostOpenResult opened = HostOpen(path.c_str(), probe);
  if (opened.error != HOST_OK) {
    // A lock met is another program's open file, whatever the attribute query said.
    if (present != HOST_OK && opened.error != HOST_SHARING_VIOLATION) {
      // The engine names the step of the creation that failed, when it was not the lack of
      // a directory or of the right to write there, which the plain words say.
      const HostError engine = static_cast<HostError>(LastOpenFailureError());
      if (engine != HOST_OK && engine != HOST_FILE_NOT_FOUND && engine != HOST_PATH_NOT_FOUND &&
          engine != HOST_ACCESS_DENIED) {
        return Failure(StatusKind::kEngine, "cannot be created: " + OpenFailureReason());
      }
      return HostFailure(opened.error, opened.error == HOST_FILE_NOT_FOUND
                                           ? "cannot be created"
                                           : "cannot be created: " + HostErrorName(opened.error));
    }
    return HostFailure(opened.error, "cannot be opened: " +
                                         (opened.error == HOST_SHARING_VIOLATION
                                              ? HostInUseReason(path.c_str())
                                              : HostErrorName(opened.error)));
  }
  uint64_t size = 0;
  const HostError sized = HostFileSize(opened.handle, &size);
  HostClose(opened.handle);
  if (sized == HOST_OK && size < PROFILE_HEADER_SIZE) {
    return Failure(StatusKind::kDamaged, "not a profile: " + std::to_string(size) +
                                             " bytes, shorter than the 20-byte header");
  }
  if (sized == HOST_OK && size > PROFILE_MAX_FILE_BYTES) {
    return Failure(StatusKind::kDamaged,
                   "not a profile: " + std::to_string(size) +
                       " bytes, larger than 4 GiB, more than its 32-bit offsets can address");
  }
  if (const std::string engine = OpenFailureReason(); !engine.empty()) {
    return Failure(StatusKind::kEngine, engine);
  }
  const FileBytes file = ReadFileBytes(path.c_str());
  if (const std::string newer = NewerFormatReason(file.bytes); !newer.empty()) {
    return Failure(StatusKind::kNewerFormat, newer);
  }
  return Failure(StatusKind::kEngine, "cannot be opened by the profile engine");
}

// "N problems, first offset O: message; see prftool check".
std::string DamageReason(const CheckReport& report) {
  const size_t count = report.problems.size();
  return std::to_string(count) + (count == 1 ? " problem" : " problems") + ", first offset " +
         std::to_string(report.problems[0].offset) + ": " + report.problems[0].message +
         "; see prftool check";
}

// Reads the file and runs the structural checker over it; true when sound. Otherwise
// *damaged tells whether the checker found problems (*reason: how many, and the first) or
// the file could not be read or is too short to be a profile (*reason: why).
bool FileIsSound(const std::string& path, std::string* reason, bool* damaged, uint32_t handle = 0) {
  *damaged = false;
  // An open profile is checked in the engine's memory, without reading the file again.
  CheckReport held;
  if (handle != 0 && CheckOpenProfile(handle, &held) && held.readable) {
    if (held.sound()) return true;
    *damaged = true;
    *reason = DamageReason(held);
    return false;
  }
  const FileBytes file = ReadFileBytes(path.c_str());
  if (file.error != HOST_OK) {
    *reason = file.reason;
    return false;
  }
  const CheckReport report =
      CheckProfileBytes(reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size());
  if (report.sound()) return true;
  if (!report.readable) {
    *reason = "not a profile: " + std::to_string(file.bytes.size()) +
              " bytes, shorter than the 20-byte header";
    return false;
  }
  *damaged = true;
  *reason = DamageReason(report);
  return false;
}

}  // namespace

namespace {

bool IsEmptyFile(const std::string& path) {
  const HostOpenResult opened = HostOpenToRead(path.c_str());
  if (opened.error != HOST_OK) return false;
  uint64_t size = 1;
  const bool sized = HostFileSize(opened.handle, &size) == HOST_OK;
  HostClose(opened.handle);
  return sized && size == 0;
}

}  // namespace

namespace {

Status OpenSession(const std::string& path, OpenMode mode, EditSession* session) {
  session->handle = 0;
  session->path = path;
  if (!StartProfileEngine()) {
    return Failure(StatusKind::kNoMemory, "not enough memory for the profile service");
  }
  std::string reason;
  const bool toRead = mode == OpenMode::kReadOnly;
  if (toRead) mode = OpenMode::kExistingOnly;
  if (mode == OpenMode::kExistingOnly && !FileExists(path.c_str())) {
    return HostFailure(HOST_FILE_NOT_FOUND, HostErrorName(HOST_FILE_NOT_FOUND));
  }
  // A pipe or a device holds no profile, and opening or reading one could block for ever.
  if (HostIsSpecialFile(path.c_str())) {
    return Failure(StatusKind::kInvalidArgument, "not a regular file");
  }
  // The engine takes an empty file as missing and makes it an empty profile: right for the
  // commands that create a missing file, but a command on an existing profile (and a
  // reader) leaves an empty file as it is.
  if (mode == OpenMode::kExistingOnly && IsEmptyFile(path)) {
    return Failure(StatusKind::kDamaged, "not a profile: 0 bytes, shorter than the 20-byte header");
  }
  if (path.size() >= 1024) {
    return Failure(StatusKind::kInvalidArgument, "file name longer than 1023 bytes");
  }
  // The engine opens a file it may not write read-only, and only its first write fails:
  // a file this user may not change is refused here, before anything is tried.
  if (!toRead && FileExists(path.c_str())) {
    HostOpenOptions writable;
    writable.access = HostAccess::kReadWrite;
    writable.action = HostOpenAction::kOpenExisting;
    writable.denyWrite = false;
    const HostOpenResult probe = HostOpen(path.c_str(), writable);
    if (probe.error == HOST_OK) HostClose(probe.handle);
    if (probe.error == HOST_ACCESS_DENIED || probe.error == HOST_NETWORK_ACCESS_DENIED) {
      return HostFailure(probe.error,
                         "cannot be opened for writing: " + HostErrorName(probe.error));
    }
    // A reader's shared lock would let the engine open the file read-only, and only the
    // first write would fail: an editor needs the file alone.
    if (probe.error == HOST_SHARING_VIOLATION) {
      return HostFailure(probe.error, "cannot be opened: " + HostInUseReason(path.c_str()));
    }
  }
  ClearErrorHookRecord();
  const bool existed = FileExists(path.c_str());
  const uint32_t handle = toRead ? OpenProfileToRead(path.c_str()) : OpenProfile(0, path.c_str());
  if (handle == 0) return OpenFailure(path);
  session->handle = handle;
  // An empty file the engine took as missing counts as created too: a failed command
  // removes it again, as it would a file it made.
  session->created = !existed || LastOpenCreated();

  // The service holds the file open with deny-write now; what is read here is what the
  // edits will work on.
  bool damaged = false;
  if (!FileIsSound(path, &reason, &damaged, handle)) {
    CloseEditSession(session);
    return Failure(damaged ? StatusKind::kDamaged : StatusKind::kHost,
                   damaged ? "damaged profile, not edited (" + reason + ")" : reason);
  }
  return OkStatus();
}

Status ApplyOnce(EditSession* session, const EditOp& op) {
  const uint32_t h = session->handle;
  ClearUnitFailure();
  ClearErrorHookRecord();
  switch (op.kind) {
    case EditKind::kSetText:
      if (WriteProfileString(h, op.app.c_str(), op.key.c_str(), op.value.c_str()) == 0) {
        return RequestFailure("set");
      }
      return OkStatus();
    case EditKind::kSetData:
      if (WriteProfileData(h, op.app.c_str(), op.key.c_str(), op.value.data(),
                           static_cast<uint32_t>(op.value.size())) == 0) {
        return RequestFailure("data");
      }
      return OkStatus();
    case EditKind::kDeleteKey: {
      // The engine itself answers a missing key with success or failure depending on
      // whether its application has keys; ask first so that both read the same.
      uint32_t size = 0;
      if (QueryProfileSize(h, op.app.c_str(), op.key.c_str(), &size) == 0) {
        if (EngineStatusWord() == PRF_NOT_FOUND) {
          return Failure(StatusKind::kNotFound, "delkey: no key " + CQuoted(op.key) +
                                                    " in application " + CQuoted(op.app));
        }
        return RequestFailure("delkey");
      }
      ClearErrorHookRecord();
      if (WriteProfileData(h, op.app.c_str(), op.key.c_str(), nullptr, 0) == 0) {
        return RequestFailure("delkey");
      }
      return OkStatus();
    }
    case EditKind::kDeleteApp: {
      bool found = false;
      // Asked of the engine's records, not its name list, which stops at 65535 bytes.
      if (!ProfileHasApp(h, op.app.c_str(), &found)) return RequestFailure("delapp");
      if (!found)
        return Failure(StatusKind::kNotFound, "delapp: no application " + CQuoted(op.app));
      ClearErrorHookRecord();
      if (WriteProfileData(h, op.app.c_str(), nullptr, nullptr, 0) == 0) {
        return RequestFailure("delapp");
      }
      return OkStatus();
    }
  }
  return Failure(StatusKind::kInvalidArgument, "unknown edit");
}

}  // namespace

Status OpenEditSession(const std::string& path, OpenMode mode, EditSession* session) {
  // Whatever the engine announces from here on may be the cause of a failed open.
  ClearErrorHookRecord();
  Status s = OpenSession(path, mode, session);
  if (!s.ok() && s.engineCode == 0) s.engineCode = FirstRecordedCode();
  if (!s.ok()) s.file = path;
  return s;
}

Status ApplyEdit(EditSession* session, const EditOp& op) {
  Status s = ApplyOnce(session, op);
  if (!s.ok()) {
    s.engineCode = FailedRequestCode();
    s.file = session->path;
  }
  return s;
}

Status CheckEditSession(const EditSession& session) {
  std::string reason;
  bool damaged = false;
  if (FileIsSound(session.path, &reason, &damaged)) return OkStatus();
  Status s = Failure(damaged ? StatusKind::kDamaged : StatusKind::kHost,
                     damaged ? "the file is damaged (" + reason + ")"
                             : "the file cannot be checked (" + reason + ")");
  s.file = session.path;
  return s;
}

void BeginEditUnit(EditSession* session) {
  session->unit = BeginProfileUnit();
  session->inUnit = true;
}

Status EndEditUnit(EditSession* session, bool commit) {
  if (!session->inUnit) return OkStatus();
  session->inUnit = false;
  ClearErrorHookRecord();
  ClearUnitFailure();
  if (EndProfileUnit(session->unit, commit ? 1 : 0) == 0) {
    if (!commit) return Failure(StatusKind::kOther, "nothing applied");
    Status s = RequestFailure("commit");
    s.file = session->path;
    return s;
  }
  return OkStatus();
}

std::vector<EditOp> DataOpsOf(const ProfileContents& contents) {
  std::vector<EditOp> ops;
  for (const ProfileApp& app : contents) {
    for (const ProfileKey& key : app.keys) {
      EditOp op;
      op.kind = EditKind::kSetData;
      op.app = app.name;
      op.key = key.name;
      op.value = key.value;
      ops.push_back(std::move(op));
    }
  }
  return ops;
}

Status ApplyAsOneUnit(EditSession* session, const std::vector<EditOp>& ops, size_t* failedAt,
                      MissingDelete missing) {
  BeginEditUnit(session);
  *failedAt = ops.size();
  for (size_t i = 0; i < ops.size(); ++i) {
    Status result = ApplyEdit(session, ops[i]);
    if (result.ok()) continue;
    if (missing == MissingDelete::kDone && result.kind == StatusKind::kNotFound) continue;
    *failedAt = i;
    EndEditUnit(session, false);
    return result;
  }
  return EndEditUnit(session, true);
}

Status DiscardEditSession(EditSession* session) {
  if (session->handle != 0 && session->created) HostDelete(session->path.c_str());
  return CloseEditSession(session);
}

Status CloseEditSession(EditSession* session) {
  if (session->handle == 0) return OkStatus();
  if (session->inUnit) EndEditUnit(session, false);
  ClearErrorHookRecord();
  ClearStrayJournal();
  const uint32_t ok = CloseProfile(session->handle);
  session->handle = 0;
  if (ok == 0) {
    Status s = RequestFailure("close");
    s.file = session->path;
    return s;
  }
  Status result = OkStatus();
  if (StrayJournalLeft()) {
    result.message = StrayJournalNote();
    ClearStrayJournal();
  }
  return result;
}

}  // namespace profkit
