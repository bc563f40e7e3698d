// Edits of a profile file through the profile service, the engine PROFGEN uses, so that a
// file edited here holds exactly the bytes PROFGEN's engine would write.
//
// An EditSession is one open of one profile. OpenEditSession starts the service the way
// PROFGEN does (once per process), opens the file (the service creates a missing file as
// an empty profile, removed again when the open fails, and takes an empty file with no
// journal beside it as missing; with kExistingOnly a missing file is refused first, and so
// is an empty one, and nothing is created or written; a file this user may not write is refused,
// "permission denied", before the engine, which would open it read-only, fails at its first write),
// and then checks the file's structure with the store's checker under the open handle's deny-write
// lock: a file with problems is closed again and refused, because the engine's allocator trusts the
// free list and the record sizes, and writing into a damaged file could overwrite values that are
// still in use.
//
// Every call returns a Status (common/status.h). A failure the engine gave carries the engine's
// code of the request that failed (engineCode), so no caller reads the engine's error log
// after a call; a failed open carries the first code the engine announced during it.
//
// ApplyEdit runs one EditOp (which must pass CheckEditOp). Deleting a key or application
// that is not there is a failure of kind StatusKind::kNotFound ("no such key"), reported the
// same way whatever the application holds, and leaves the file as it was. Each edit is
// one unit of the engine: it is on disk when ApplyEdit returns, or, when it fails, the file
// is exactly as it was before it.
//
// BeginEditUnit / EndEditUnit group the edits between them into one unit: EndEditUnit with
// commit writes them all (or, when that fails, none), without commit takes them all back.
//
// CheckEditSession checks the file's structure again, as it is on disk now, under the
// session's lock: after a failed edit that may have written, it tells whether the file is
// still safe to edit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "access/edit_op.h"
#include "access/profile_contents.h"
#include "common/status.h"
#include "profile/service/profile_service.h"

namespace profkit {

// kReadOnly: an existing file, refused as kExistingOnly refuses, opened by the engine for
// reading only (OpenProfileToRead: read access and the shared lock, held by other readers
// at once; a journal beside it recovered when the exclusive lock can be had, else read
// through). A user who may not write the file can open it so. Edits through such a session
// fail. The editing modes refuse a file another handle holds locked, a reader's shared lock
// included ("cannot be opened: in use by another program").
enum class OpenMode { kCreateMissing, kExistingOnly, kReadOnly };

struct EditSession {
  uint32_t handle = 0;  // the service's profile handle; 0 while closed
  std::string path;
  bool created = false;  // the file was missing: this session's open made it
  bool inUnit = false;
  ProfileUnit unit;
};

Status OpenEditSession(const std::string& path, OpenMode mode, EditSession* session);
Status ApplyEdit(EditSession* session, const EditOp& op);
Status CheckEditSession(const EditSession& session);
void BeginEditUnit(EditSession* session);
Status EndEditUnit(EditSession* session, bool commit);

// One data op a key, in chain order: the edits that write contents into a new profile.
std::vector<EditOp> DataOpsOf(const ProfileContents& contents);

// Runs ops in order as one unit: all reach the file, or, from the first that fails, none
// does. *failedAt receives the index of the op that failed (ops.size() when none did); the
// result is that op's failure, else the commit's. With kDone, a delete of a name that is not
// there (StatusKind::kNotFound) counts as done, since what it wanted holds, and the unit goes on.
// The session is out of its unit again when this returns.
enum class MissingDelete { kFails, kDone };
Status ApplyAsOneUnit(EditSession* session, const std::vector<EditOp>& ops, size_t* failedAt,
                      MissingDelete missing = MissingDelete::kFails);
// Closes the session. When the journal of its edits could not be removed (they are all in
// the file; the journal is invalid and the next open removes it), the result is ok with a
// message naming the journal: a note the user must still see.
Status CloseEditSession(EditSession* session);
// For a command that failed: closes the session and removes the file again when its open
// created it, so that a failed edit of a missing file leaves no file behind. The removal
// happens under the session's lock, so it never takes a file another program made.
Status DiscardEditSession(EditSession* session);

}  // namespace profkit
