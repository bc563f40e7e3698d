#include "profkit/transaction.h"

#include "libprofkit/engine_errors.h"
#include "libprofkit/profile_state.h"
#include "profile/service/profile_service.h"

namespace profkit {

Transaction::Transaction(Profile& profile) : profile_(&profile) {
  Profile::State* s = profile.state_.get();
  if (s == nullptr || s->session.handle == 0) throw Error(0, "profile is not open");
  if (s->access != Access::kEdit)
    profkit_internal::Throw(0, s->session.path, "opened for reading only");
  if (s->inTransaction)
    profkit_internal::Throw(0, s->session.path, "a transaction is already open");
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
  if (s == nullptr || s->session.handle == 0) throw Error(0, "profile is not open");
  s->inTransaction = false;
  std::vector<EditOp> edits = std::move(s->pending);
  s->pending.clear();
  if (edits.empty()) return;
  // One unit of the engine: the edits reach the file together, or none of them does.
  BeginEditUnit(&s->session);
  for (size_t i = 0; i < edits.size(); ++i) {
    const EditResult r = ApplyEdit(&s->session, edits[i]);
    // A refusal that touched nothing is a delete of something gone already: what the
    // edit wanted.
    if (r.ok || r.untouched) continue;
    const int code = FailedRequestCode();
    EndEditUnit(&s->session, false);
    profkit_internal::Throw(code, s->session.path,
                            r.reason + " (transaction: edit " + std::to_string(i + 1) + " of " +
                                std::to_string(edits.size()) + " failed; nothing applied)");
  }
  const EditResult end = EndEditUnit(&s->session, true);
  if (!end.ok) {
    profkit_internal::Throw(FailedRequestCode(), s->session.path,
                            end.reason + " (transaction: nothing applied)");
  }
}

}  // namespace profkit
