/*
 * Collects a Profile's edits in the state both objects share, then applies them as one unit or
 * drops them. While inTransaction is set, the Profile's edit calls append to pending and its reads
 * lay those edits over the file's contents. Commit and Rollback clear open_ first, so a
 * transaction ends once.
 */
#include "profkit/transaction.h"

#include "libprofkit/engine_errors.h"
#include "libprofkit/profile_state.h"
#include "profile/service/profile_service.h"

namespace profkit {

Transaction::Transaction(Profile& profile) : state_(profile.state_) {
  const ProfileCall call(state_.get());
  Profile::State* s = state_.get();
  if (s->access != Access::kEdit)
    internal::Throw(StatusKind::kInvalidArgument, 0, s->session.path,
                            "opened for reading only");
  if (s->inTransaction)
    internal::Throw(StatusKind::kInUse, 0, s->session.path,
                            "a transaction is already open");
  s->inTransaction = true;
  s->transactionThread = std::this_thread::get_id();
  s->pending.clear();
  // The new serial makes CurrentContents rebuild an overlay left by an earlier transaction.
  ++s->transactions;
}

Transaction::~Transaction() {
  if (open_) Rollback();
}

size_t Transaction::pending() const {
  if (!open_ || !state_) return 0;
  const std::lock_guard<std::recursive_mutex> held(state_->lock);
  return state_->pending.size();
}

void Transaction::Rollback() {
  if (!open_) return;
  open_ = false;
  if (Profile::State* s = state_.get()) {
    // Only the lock, not a ProfileCall: that throws on a closed Profile, and the destructor comes
    // through here.
    const std::lock_guard<std::recursive_mutex> held(s->lock);
    s->inTransaction = false;
    s->pending.clear();
  }
}

void Transaction::Commit() {
  if (!open_) {
    internal::ThrowUnnamed(StatusKind::kInvalidArgument, "transaction already ended");
  }
  open_ = false;
  Profile::State* s = state_.get();
  const std::lock_guard<std::recursive_mutex> held(s->lock);
  s->inTransaction = false;
  // Counted before the attempt, so the next read goes back to the file even if applying fails.
  ++s->edits;
  // The kept edits are taken out before anything can throw; after a failed Commit they are gone
  // and the Profile accepts a new transaction.
  std::vector<EditOp> edits = std::move(s->pending);
  s->pending.clear();
  const ProfileCall call(s);  // throws when the Profile was closed meanwhile
  if (edits.empty()) return;
  // One unit of the engine: the edits reach the file together, or none of them does. A
  // refusal that touched nothing is a delete of something gone already: what the edit wanted.
  size_t failedAt = 0;
  Status failure = ApplyAsOneUnit(&s->session, edits, &failedAt, MissingDelete::kDone);
  if (failure.ok()) return;
  failure.file = s->session.path;
  // failedAt counts from 0: 1 with three edits reads "edit 2 of 3".
  failure.message += failedAt < edits.size()
                         ? " (transaction: edit " + std::to_string(failedAt + 1) + " of " +
                               std::to_string(edits.size()) + " failed; nothing applied)"
                         : std::string(" (transaction: nothing applied)");
  internal::Throw(failure);
}

}  // namespace profkit
