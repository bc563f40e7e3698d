// Reading the contents of a classic profile from its bytes, for dump and get.
//
// WalkProfile follows the application chain from the header and each key chain, in chain
// order, once each, with the stops of the format's chain walker (format/classic_walk.h), and
// hands each application
// and key to the visitor as views into the file's bytes (valid while the bytes are). It
// trusts nothing it reads: every record, name and value must lie inside the header's
// fileEnd and the bytes at hand and outside the 20-byte header; a chain that comes back to a
// record it passed (named at the link that leads back), a name whose stored length is 0 or
// whose last byte is not NUL, ends the walk with a one-line reason and the offset at fault.
// The visitor may have seen the records before the fault, each once. The walk ends on any
// input: it keeps a pair of bits per file offset (WalkScratch) to know the records it has
// passed, so any record met again ends it. A walk's failure is a Status of kind kDamaged
// (kHost when a read of the file failed) with the reason in its message and the offset at
// fault in its offset. It is not the structural check: free
// space, overlaps and capacities are the checker's business (store_check.h) and do not stop
// a walk.
//
// LookUpValue walks only the path to one key, as the profile service would find it: the
// application chain up to the first application of that name, then its key chain up to the
// first key of that name. Each link it follows is checked the same way, and a fault there
// ends the lookup. A record on the way whose own name cannot be read (outside the file,
// length 0, no final NUL) cannot be the one looked for: the lookup passes it by its link and
// reports the first such problem beside its result. Nothing off the path is read. A loop in
// a chain it follows is found as the lookup goes, by the format's loop guard
// (format/loop_guard.h: a record of it met again), in constant memory; a chain that runs
// into another one is not a loop of the path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "access/profile_contents.h"
#include "common/status.h"

namespace profkit {

// What the walk hands each record to: plain functions, each given context (either may be
// null). A walk calls one per record, so they are no std::function.
struct ProfileVisitor {
  void* context = nullptr;
  void (*app)(void* context, std::string_view name) = nullptr;  // before its keys
  void (*key)(void* context, std::string_view name, std::string_view value) = nullptr;
};

struct FileBlocks;

// Memory a walk keeps its record of passed records in (a bit pair per file offset). A caller
// that walks a file more than once hands the same scratch to each walk, so that the later
// ones reuse its pages; without one a walk uses memory of its own.
struct WalkScratch {
  std::vector<uint64_t> passed;
};

Status WalkProfile(std::string_view file, const ProfileVisitor& visitor,
                   WalkScratch* scratch = nullptr);
// The same on a file read as the walk goes (file_blocks.h): the views the visitor gets are
// valid only during its call. A failed read ends the walk with the read's reason.
Status WalkProfile(FileBlocks* file, const ProfileVisitor& visitor, WalkScratch* scratch = nullptr);

// The whole contents, through WalkProfile.
Status ReadProfileContents(std::string_view file, ProfileContents* contents);

// The first application of that name, and its first key of that name, as the profile
// service would find them; false when absent.
bool FindValue(const ProfileContents& contents, std::string_view app, std::string_view key,
               std::string* value);

struct ValueLookup {
  Status path;              // !ok: a link on the path is damaged; nothing else is set
  bool readFailed = false;  // with !path.ok(): the file could not be read (path.message says)
  bool appFound = false;    // the application is there (whether or not it holds the key)
  bool found = false;       // the key is there; value views its bytes in the file
  std::string_view value;
  Status passedOver;  // !ok: the first name on the path that could not be read
};

ValueLookup LookUpValue(std::string_view file, std::string_view app, std::string_view key);
// The same on a file read only where the path goes (file_blocks.h); the value views the
// file's loaded bytes.
ValueLookup LookUpValue(FileBlocks* file, std::string_view app, std::string_view key);

}  // namespace profkit
