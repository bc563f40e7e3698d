// INTERNAL to libprofkit: what a Profile's reads are served from. The file's contents in
// chain order with an index by name, read in one walk and kept until they may be stale, and
// the same contents with an open Transaction's kept edits applied over them (so that reads
// inside a Transaction see its own writes).
//
// The contents are read again when this Profile has edited the file since they were read,
// or when the file's identity on disk (device, inode, size, modification and change time)
// differs from what it was then: another program that ignored the lock changed it. The
// identity is compared at most once a millisecond. The
// kept edits are applied one by one as they are kept, never all again.
//
// Names are the stored bytes; the first application of a name, and the first key of a
// name in it, are the ones found, as the engine finds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "access/edit_op.h"
#include "access/profile_contents.h"
#include "host/host_file.h"

namespace profkit::internal {

using FileStamp = HostPathStamp;  // identity, size and times of the file on disk

// Hashes std::string and std::string_view alike, so that a lookup by a view copies nothing.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const noexcept {
    return std::hash<std::string_view>{}(name);
  }
};
using NameIndex = std::unordered_map<std::string, size_t, NameHash, std::equal_to<>>;

struct IndexedContents {
  ProfileContents apps;
  NameIndex appAt;               // name -> index in apps
  std::vector<NameIndex> keyAt;  // per app: name -> index in its keys
};

struct ContentsView {
  bool read = false;
  uint64_t editsSeen = 0;  // the Profile's edit count when the contents were read
  FileStamp stamp;
  int64_t stampedAt = 0;  // monotonic nanoseconds when stamp was last compared
  IndexedContents disk;
  // The kept edits of the open Transaction over disk: valid while overlaid is true, with
  // applied of the kept edits in it.
  bool overlaid = false;
  uint64_t transaction = 0;  // the Transaction the overlay belongs to
  size_t applied = 0;
  IndexedContents pending;
};

// Indexes contents (built by reading the file) in place.
void IndexContents(IndexedContents* c);

// Applies one edit to c, as the engine would leave the contents: a set replaces the value
// in place or appends the key (and the application) at the end of its chain; a delete
// removes the key (the application with its last key) or the application.
void ApplyToContents(IndexedContents* c, const EditOp& op);

// The first application named app, or nullptr.
const ProfileApp* FindApp(const IndexedContents& c, std::string_view app);
// The value of app/key, or nullptr.
const std::string* FindValue(const IndexedContents& c, std::string_view app, std::string_view key);

}  // namespace profkit::internal
