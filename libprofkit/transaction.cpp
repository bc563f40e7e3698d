#include "profkit/transaction.h"

#include "libprofkit/engine_errors.h"
#include "libprofkit/profile_state.h"

namespace profkit {

Transaction::Transaction(Profile& profile) : profile_(&profile) {
  Profile::State* s = profile.state_.get();
  if (s == nullptr || s->session.handle == 0) throw Error(0, "profile is not open");
  if (s->access != Access::kEdit) internal::Throw(0, s->session.path, "opened for reading only");
  if (s->inTransaction) internal::Throw(0, s->session.path, "a transaction is already open");
  s->inTransaction = true;
  s->pending.clear();
}

Transaction::~Transaction() {
  if (open_) Rollback();
}

size_t Transaction::pending() const {
  const Profile::State* s = profile_->state_.get();
  return open_ && s ? s->pending.size() : 0;
}

void Transaction::Rollback() {
  if (!open_) return;
  open_ = false;
  if (Profile::State* s = profile_->state_.get()) {
    s->inTransaction = false;
    s->pending.clear();
  }
}

void Transaction::Commit() {
  if (!open_) throw Error(0, "transaction already ended");
  open_ = false;
  Profile::State* s = profile_->state_.get();
  if (s == nullptr) throw Error(0, "profile is not open");
  s->inTransaction = false;
  std::vector<EditOp> edits = std::move(s->pending);
  s->pending.clear();
  size_t applied = 0;
  try {
    for (const EditOp& op : edits) {
      // A delete whose name is gone already (false) is what the edit wanted.
      internal::ApplyNow(s, op);
      ++applied;
    }
  } catch (const Error& e) {
    throw Error(e.code(), std::string(e.what()) + " (transaction: " + std::to_string(applied) +
                              " of " + std::to_string(edits.size()) +
                              " edits applied before it, the rest dropped)");
  }
}

}  // namespace profkit
