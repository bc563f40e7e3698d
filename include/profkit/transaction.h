// A scoped group of edits of one Profile.
//
// While a Transaction is open, Set, SetText, Delete and DeleteApplication on its Profile
// write nothing: they are checked (names, values, an editable profile) and kept. Commit
// applies them in order; a Transaction destroyed or rolled back before Commit discards
// them, and the file is as it was. Reads during the Transaction see its kept edits over the
// file on disk, as the file will be after Commit. Delete and DeleteApplication inside a
// Transaction answer whether the name is there now, on disk or set earlier in the same
// Transaction; one whose name is gone by the time of Commit is not a failure.
//
// Commit is one unit of the engine: the edits reach the file together, with one journal
// and one sync, or none of them does. A failure (no space, a failed write) throws, and the
// file is exactly as it was before the Commit; after a crash or a kill during the Commit,
// the next open (by any program of profkit) rolls the file back to that state. Either way
// the kept edits are gone: the Transaction has ended.
//
// One Transaction per Profile at a time. It follows the Profile's open file across a move
// of the Profile (it keeps that state alive); once the Profile holding it is closed or
// destroyed, Commit throws "profile is not open" and the kept edits are gone. The
// Transaction belongs to the thread that made it: edits of its Profile from other threads
// are refused while it is open.
#pragma once

#include <memory>

#include "profkit/profile.h"

namespace profkit {

class Transaction {
 public:
  explicit Transaction(Profile& profile);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();  // discards the edits when neither Commit nor Rollback was called

  // The number of edits kept so far.
  size_t pending() const;
  // True until Commit or Rollback ended it.
  bool active() const { return open_; }
  void Commit();
  void Rollback();

 private:
  std::shared_ptr<Profile::State> state_;
  bool open_ = true;
};

}  // namespace profkit
