// INTERNAL to libprofkit: what a Profile holds. The access library's edit session
// (the engine's handle and the file's path), how it was opened, whether an edit left the
// file damaged, and the edits an open Transaction keeps.
#pragma once

#include <vector>

#include "access/edit_op.h"
#include "access/profile_edit.h"
#include "profkit/profile.h"

namespace profkit {

struct Profile::State {
  EditSession session;
  Access access = Access::kRead;
  bool damaged = false;  // an edit failed half way and the check found problems
  std::string damage;    // then: the check's words
  bool inTransaction = false;
  std::vector<EditOp> pending;  // while inTransaction: the kept edits, in order
};

}  // namespace profkit

namespace profkit_internal {

// Applies one edit now. True when done; false when it was a delete of something not there
// (nothing was written). Throws on failure, after marking the state damaged when the file
// no longer passes the check.
bool ApplyNow(profkit::Profile::State* state, const EditOp& op);

}  // namespace profkit_internal
