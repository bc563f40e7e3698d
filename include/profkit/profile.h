// A classic profile file, opened for reading or for editing through the profile engine
// that profgen and prftool use, so that what is written holds exactly the bytes that
// engine writes.
//
// Opening takes the engine's lock on the file (deny-write: while a Profile is open, no
// other program can open the file for writing), lets the engine recover the file (a
// rollback journal left beside it by an edit that was cut short is rolled back, so the
// file is as before that edit) and checks the file's structure.
//
// Access::kRead needs only read access to the file and takes the lock's shared form: any
// number of readers, of any processes, hold the file at once. Access::kEdit takes it alone
// and waits for no one: while a reader or an editor has the file, the open fails ("in use
// by another program"), and a reader's open fails so while an editor has it. Recovery
// happens under the exclusive lock, which a reader tries for when a journal waits; a
// reader that cannot have it (it may not write the file, or another program has the file
// open) reads the file through the journal, as recovery will leave it, and writes nothing.
//
// One file, one rule: a path that names a file this process already has open in a Profile
// (by device and inode: another spelling, a symbolic link or a hard link) names the same
// file, and the lock decides as between processes. A second reader shares it; an editor
// beside a reader of this process, and any open beside an editor of this process, are
// refused with words saying so ("this process has it open for reading in another
// Profile"), not as another program's.
//
// A file with problems is refused (Error, code 0), since the engine trusts its free list
// and record sizes. Profile::Open with Access::kRead refuses a missing file; Access::kEdit
// creates a missing file as an empty profile. A file in the newer record-tagged format is
// refused, naming it as such.
//
// Names are 1 to 143 bytes without a NUL; values at most 65535 bytes. A text value is
// stored with a final NUL (SetText), so GetText gives back the text without it. Reads show
// the file as it is on disk, with the kept edits of an open Transaction over it; they are
// served from the contents read in one walk of the file, read again only after this
// Profile edited it or when the file changed on disk (its identity, size or times, looked
// at again at most once a millisecond). Each
// edit outside a Transaction is on disk when its call returns, as one unit of the engine: when it
// fails, the file is as it was before it. Should the file fail the structural check after a failed
// edit all the same, the Error says so and the Profile refuses further edits.
//
// Threads: each Profile has an engine of its own, so different Profiles run in different
// threads at once. A Profile shared by threads is safe too: its calls take turns (a lock
// inside), so each sees the file whole. A Transaction belongs to the thread that opened it:
// while it is open, another thread's edit of the same Profile is refused (Error).
//
// A Profile owns its open file and closes it on destruction; it can be moved, not copied.
// A move takes the open file, and an open Transaction with it. Every member of a moved-from
// Profile other than is_open() (false) throws Error "profile is not open".
//
// A Profile belongs to the process that opened it: in a child made by fork every call but
// is_open() throws an Error naming the fork (open the file again in the child), and the
// child's copy, ending, leaves the parent's file, lock and journal alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "profkit/error.h"

namespace profkit {

enum class Access { kRead, kEdit };

// One finding of the structural check: the file offset it concerns and what is wrong.
struct Problem {
  uint32_t offset = 0;
  std::string message;
};

class Transaction;

class Profile {
 public:
  static Profile Open(const std::string& path, Access access = Access::kRead);

  Profile(Profile&&) noexcept;
  Profile& operator=(Profile&&) noexcept;
  ~Profile();

  const std::string& path() const;
  bool editable() const;
  bool is_open() const;

  // Application names in chain order; key names of an application in chain order (empty
  // when the application is not there).
  std::vector<std::string> Applications() const;
  std::vector<std::string> Keys(std::string_view app) const;
  // The (key, value) pairs of an application in chain order (empty when it is not there).
  std::vector<std::pair<std::string, std::string>> Items(std::string_view app) const;
  // Calls visit(app, key, value) for every key in chain order; the views are valid during
  // the call. The visitor may call this Profile (it then sees its own edits).
  void Visit(const std::function<void(std::string_view app, std::string_view key,
                                      std::string_view value)>& visit) const;
  // Whether the application is there; the number of applications.
  bool HasApplication(std::string_view app) const;
  size_t Size() const;

  // A value's bytes as stored; nullopt when the key is not there.
  std::optional<std::string> Get(std::string_view app, std::string_view key) const;
  // The value's bytes as stored, or nullopt when the key is not there, also for a name no
  // profile can hold (where Get throws).
  std::optional<std::string> Find(std::string_view app, std::string_view key) const;
  // A text value without its final NUL; nullopt when the key is not there. A value that is
  // not text (no final NUL, or a NUL before it) is an Error.
  std::optional<std::string> GetText(std::string_view app, std::string_view key) const;

  // Stores bytes as given, or text with a NUL appended. Creates the application and the
  // key when they are not there.
  void Set(std::string_view app, std::string_view key, std::string_view bytes);
  void SetText(std::string_view app, std::string_view key, std::string_view text);
  // Delete a key, or an application with all its keys. False when it was not there.
  bool Delete(std::string_view app, std::string_view key);
  bool DeleteApplication(std::string_view app);

  // The structural check of the file as it is on disk now (through a journal this reader
  // could not recover), under this Profile's lock: empty when the file is sound.
  std::vector<Problem> Check() const;

  // Closes the file; later calls other than path(), editable(), is_open() and Close() throw.
  // A Profile closes itself on destruction, where a failure cannot be reported.
  void Close();

  struct State;  // opaque: the library's own

 private:
  friend class Transaction;
  explicit Profile(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;  // shared with an open Transaction; null once moved from
};

// The structural check of a file that is not open: reads it without taking a lock.
std::vector<Problem> CheckFile(const std::string& path);

}  // namespace profkit
