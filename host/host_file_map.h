// A file's bytes mapped into memory read-only, for the readers that look at a file in place
// (prftool get and dump) instead of reading it through a buffer.
//
// HostMapFile maps the first size bytes of an open file (size > 0, at most its size when
// opened) as a private read-only view; map->bytes is valid until HostUnmapFile. kPath is for
// a reader that follows a few links (only the pages touched are read); kWhole for one that
// reads every byte front to back (the pages are read in at once, and ahead). The fault seam
// counts a mapping as a read (HostFaultOp::kRead): any fault armed there fails it, and the
// caller then reads the file the ordinary way. A failed mapping maps nothing.
//
// The guard against a file cut short under the mapping: a touch of a mapped page that no
// longer has a byte of the file behind it would end the process (SIGBUS). While any mapping
// is held, a handler of that signal puts zeros in place of the rest of that mapping, from
// the page touched on, and marks it cut short; the touch then reads a zero and the reader
// goes on. HostMapCutShort tells whether that happened, so a reader asks it before it trusts
// or hands on anything it read (a zero it read may not be the file's). A touch that is no
// mapping's gets the signal's earlier handling, as without the guard. The handler is chosen
// over a size check before each touch because a check costs a system call per record and
// still leaves the file free to shrink between the check and the touch; the handler costs
// nothing until the file is actually cut. At most kHostMapsHeld mappings are guarded at
// once; a mapping beyond them fails (HOST_TOO_MANY_OPEN_FILES).
#pragma once

#include <cstdint>

#include "host/host_error.h"
#include "host/host_file.h"

namespace profkit {

inline constexpr int kHostMapsHeld = 8;

enum class HostMapUse { kPath, kWhole };

struct HostFileMap {
  const char* bytes = nullptr;  // size bytes of the file, while mapped
  uint64_t size = 0;
  int slot = -1;  // the guard's, while mapped
};

HostError HostMapFile(HostFile file, uint64_t size, HostMapUse use, HostFileMap* map);
// True once a touch of the mapping found the file shorter than the mapping.
bool HostMapCutShort(const HostFileMap& map);
// Unmaps; nothing when nothing is mapped.
void HostUnmapFile(HostFileMap* map);

}  // namespace profkit
