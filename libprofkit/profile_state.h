// INTERNAL to libprofkit: what a Profile holds. Its own engine, the access library's edit
// session in it (the engine's handle and the file's path), how it was opened, whether an
// edit left the file damaged, the edits an open Transaction keeps, and the contents its
// reads are served from.
//
// Threads: every call on a Profile runs as one ProfileCall, which holds the state's lock
// (threads sharing a Profile take turns) and binds its engine to the calling thread. The
// state is shared by the Profile and its open Transaction, so that the Transaction follows
// the state when the Profile is moved.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <vector>

#include "access/edit_op.h"
#include "access/profile_edit.h"
#include "libprofkit/contents_view.h"
#include "profile/service/profile_service.h"
#include "profkit/profile.h"

namespace profkit {

struct Profile::State {
  std::recursive_mutex lock;  // held for each call (ProfileCall)
  Engine engine;              // this Profile's own, bound for each call
  EditSession session;
  Access access = Access::kRead;
  bool damaged = false;  // an edit failed half way and the check found problems
  std::string damage;    // then: the check's words
  bool inTransaction = false;
  std::vector<EditOp> pending;        // while inTransaction: the kept edits, in order
  std::thread::id transactionThread;  // while inTransaction: the thread that opened it
  pid_t pid = ::getpid();             // the process that opened it
  uint64_t transactions = 0;          // Transactions begun: the last one's serial
  uint64_t edits = 0;                 // edits and commits tried: each may change the file
  mutable internal::ContentsView view;  // what reads are served from

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  // In a forked child the engine's files are the parent's: ending it leaves them alone.
  ~State() {
    if (::getpid() != pid) engine.inherited = true;
  }
};

// One call on a Profile's state: the lock held and the engine bound while it lasts. Throws
// Error "profile is not open" when there is no state (a moved-from Profile) or, unless
// closedToo, the state's file is closed; and an Error naming the fork when the calling
// process is not the one that opened it (its image and lock are the parent's).
class ProfileCall {
 public:
  explicit ProfileCall(Profile::State* state, bool closedToo = false);
  Profile::State& state;

 private:
  std::lock_guard<std::recursive_mutex> held_;
  EngineScope bound_;
};

}  // namespace profkit

namespace profkit::internal {

// Applies one edit now. True when done; false when it was a delete of something not there
// (nothing was written). Throws on failure, after marking the state damaged when the file
// no longer passes the check.
bool ApplyNow(profkit::Profile::State* state, const EditOp& op);

// The contents reads see: the file's (read again when stale), with the open
// Transaction's kept edits over them. Throws when the file cannot be read.
const IndexedContents& CurrentContents(const profkit::Profile::State& state);

}  // namespace profkit::internal
