// INTERNAL to profile/store: an index of the open image's chains, so that finding an
// application or a key, and appending one, costs no walk from the header.
//
// ChainIndex lives in the FileImage it describes (store_state.h) and holds, for that
// image only: every application name that a lookup can match -> the offset of the first
// application record of the chain carrying it, and the chain's last record; per
// application record offset, once its key chain has been walked, the same for its keys.
// Names are the stored bytes before their NUL, exactly those NameMatches (record_find.h)
// can match: a stored name without its NUL at the end, or longer than 1024 characters,
// matches nothing and is not in the index.
//
// How it stays true:
//   - It is built in one guarded walk (store_links.h) of a chain the first time a lookup
//     needs it. A walk that meets anything a lookup could fail on (a link out of bounds,
//     a loop, a chain too long, a name block outside the file, two records of one name)
//     builds nothing and leaves the status word as it found it: the caller then walks the
//     chain itself and reports what it meets exactly as without an index.
//   - It answers only for the image generation it was stamped with (walk_memo.h). A
//     lookup made outside an edit that finds the image changed since drops it first. Every
//     record operation that changes a chain runs as an IndexedEdit and mends the index with
//     each change it makes; only an edit that succeeded as a whole stamps it again. So any
//     change it was not told of (a unit taken back, a failed commit, an edit that failed
//     half way, bytes changed from outside the store, a reload) leaves it unstamped, and
//     the next use drops it.
//   - Every hit is read back from the record and compared with NameMatches, every tail
//     is checked to end its chain; a mismatch drops the index and the caller walks.
// Only the current image is indexed (Store().current, for its own handle); a handle
// working on the file alone never uses one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace profkit {

struct ChainNameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

using ChainNames = std::unordered_map<std::string, uint32_t, ChainNameHash, std::equal_to<>>;

struct KeyChainIndex {
  ChainNames names;   // key name -> key record offset
  uint32_t tail = 0;  // the chain's last key record; 0 while it is empty
};

struct ChainIndex {
  bool off = false;         // never built (a test's unindexed store)
  bool built = false;       // the application chain was walked: apps and appTail hold
  uint64_t generation = 0;  // the image generation the index answers for
  uint32_t editDepth = 0;   // IndexedEdits running
  ChainNames apps;          // application name -> application record offset
  uint32_t appTail = 0;     // the chain's last application record; 0 while it is empty
  std::unordered_map<uint32_t, KeyChainIndex> keys;  // by application record offset
};

}  // namespace profkit
