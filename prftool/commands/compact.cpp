// prftool compact FILE: rewrites FILE without free space or lost bytes, its contents and
// chain order unchanged.
//
// FILE is held open by the engine (deny-write) for the whole run, so no other program edits
// it meanwhile; a damaged FILE is refused (repair salvages it). The new file is built beside
// it, as FILE.compact, by the profile engine from an empty profile, all of it one unit: its
// bytes are those the engine writes for these contents in this order. It is read back and
// must pass the structural check and hold exactly FILE's contents; it then gets FILE's
// permission bits (and, run as root, owner and group), is synced, renamed over FILE, and
// the directory is synced. At every moment FILE names either the old file or the new one.
// On any failure the temporary file is removed and FILE is left as it was.
//
// Output: "compacted FILE: N bytes before, M after". Exit status: 0 done; 2 FILE missing,
// unreadable, damaged or holding what the engine cannot write back, FILE.compact present,
// or a step failed.
#include <ostream>
#include <unordered_set>

#include "access/edit_op.h"
#include "access/file_bytes.h"
#include "access/new_profile_write.h"
#include "access/profile_edit.h"
#include "access/profile_walk.h"
#include "access/text_escape.h"
#include "format/classic_records.h"
#include "host/host_error_name.h"
#include "host/host_file.h"
#include "prftool/commands/commands.h"
#include "profile/service/profile_service.h"

namespace profkit {

namespace {

// "" when the engine can write contents back exactly, else why not.
std::string NotWritable(const ProfileContents& contents) {
  std::unordered_set<std::string> names;
  for (const ProfileApp& app : contents) {
    if (!names.insert(app.name).second) {
      return "two applications are named " + CQuoted(app.name);
    }
    if (app.keys.empty()) return "application " + CQuoted(app.name) + " holds no keys";
    std::unordered_set<std::string> keys;
    for (const ProfileKey& key : app.keys) {
      EditOp op;
      op.kind = EditKind::kSetData;
      op.app = app.name;
      op.key = key.name;
      if (const std::string reason = CheckEditOp(op); !reason.empty()) return reason;
      if (!keys.insert(key.name).second) {
        return "application " + CQuoted(app.name) + " holds two keys named " + CQuoted(key.name);
      }
    }
  }
  return {};
}

// Creates temp as an empty profile; fails when it exists.
std::string CreateEmpty(const std::string& temp) {
  HostOpenOptions create;
  create.action = HostOpenAction::kCreateNew;
  create.denyWrite = false;
  create.createPermissions = 0600;  // until it gets FILE's bits
  const HostOpenResult opened = HostOpen(temp.c_str(), create);
  if (opened.error == HOST_FILE_EXISTS) return "exists (left by a compact cut short?); remove it";
  if (opened.error != HOST_OK) return "cannot be created: " + HostErrorName(opened.error);
  uint8_t header[PROFILE_HEADER_SIZE];
  EncodeProfileHeader(ProfileHeader{PROFILE_SIGNATURE, 0, PROFILE_HEADER_SIZE, 0, 0}, header);
  uint32_t written = 0;
  const HostError err = HostWriteAt(opened.handle, 0, header, sizeof header, &written);
  HostClose(opened.handle);
  if (err != HOST_OK || written != sizeof header) return "cannot be written";
  return {};
}

// Fills temp with contents and checks what it reads back; *size receives its length.
std::string Fill(const std::string& temp, const ProfileContents& contents, size_t* size) {
  NewProfileWrite written;
  const Status result =
      WriteAndReadBack(temp, OpenMode::kExistingOnly, contents, ReadBack::kSameContents, &written);
  if (!result.ok()) {
    const bool readBack =
        written.failedIn == WriteStep::kCheck || written.failedIn == WriteStep::kContents;
    return readBack ? "the rewritten profile " + result.message : result.message;
  }
  *size = written.size;
  return {};
}

// FILE's mode and owner onto temp, then temp's bytes to the device.
std::string Settle(const std::string& path, const std::string& temp) {
  const HostOpenResult from = HostOpenToRead(path.c_str());
  if (from.error != HOST_OK) return "cannot open " + path + ": " + HostErrorName(from.error);
  HostOpenOptions write;
  write.denyWrite = false;
  const HostOpenResult to = HostOpen(temp.c_str(), write);
  if (to.error != HOST_OK) {
    HostClose(from.handle);
    return "cannot be opened: " + HostErrorName(to.error);
  }
  std::string failure;
  if (const HostError err = HostCopyModeAndOwner(from.handle, to.handle); err != HOST_OK) {
    failure = "cannot take the mode and owner of " + path + ": " + HostErrorName(err);
  } else if (const HostError flushed = HostFlush(to.handle); flushed != HOST_OK) {
    failure = "cannot be synced: " + HostErrorName(flushed);
  }
  HostClose(to.handle);
  HostClose(from.handle);
  return failure;
}

}  // namespace

int RunCompact(const CommandArgs& args, const ToolIo& io) {
  const std::string& path = args.positional[0];
  EditSession held;  // FILE under the engine's lock until the rename is done
  const Status opened = OpenEditSession(path, OpenMode::kExistingOnly, &held);
  if (!opened.ok()) {
    const bool damaged = opened.message.starts_with("damaged");
    ReportError(io, path,
                damaged ? opened.message + "; prftool repair salvages it into a new profile"
                        : opened.message);
    return kExitTrouble;
  }
  const FileBytes file = ReadFileBytes(path.c_str());
  ProfileContents contents;
  std::string failure;
  if (file.error != HOST_OK) {
    failure = file.reason;
  } else if (const Status walk = ReadProfileContents(file.bytes, &contents); !walk.ok()) {
    failure = "not a readable profile: " + walk.message;
  } else if (const std::string why = NotWritable(contents); !why.empty()) {
    failure = "not compacted: " + why + ", which the engine cannot write back";
  }
  if (!failure.empty()) {
    CloseEditSession(&held);
    ReportError(io, path, failure);
    return kExitTrouble;
  }

  const std::string temp = path + ".compact";
  if (const std::string why = CreateEmpty(temp); !why.empty()) {
    CloseEditSession(&held);
    ReportError(io, temp, why);
    return kExitTrouble;
  }
  size_t newSize = 0;  // the file renamed over FILE: what "after" reports
  failure = Fill(temp, contents, &newSize);
  if (failure.empty()) failure = Settle(path, temp);
  if (failure.empty()) {
    if (const HostError err = HostReplace(temp.c_str(), path.c_str()); err != HOST_OK) {
      failure = "cannot be renamed over " + path + ": " + HostErrorName(err);
    }
  }
  if (!failure.empty()) {
    HostDelete(temp.c_str());
    CloseEditSession(&held);
    ReportError(io, temp, failure + "; " + path + " left as it was");
    return kExitTrouble;
  }
  const HostError synced = HostSyncDirectoryOf(path.c_str());
  CloseEditSession(&held);
  *io.out << "compacted " << path << ": " << file.bytes.size() << " bytes before, " << newSize
          << " after\n";
  if (synced != HOST_OK) {
    ReportError(io, path, "replaced, but its directory cannot be synced: " + HostErrorName(synced));
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace profkit
