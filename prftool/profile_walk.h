// Reading the contents of a classic profile from its bytes, for dump and get.
//
// The walk follows the application chain from the header and each key chain, in chain
// order, decoding records with the store's record layouts (profile_records.h). It trusts
// nothing it reads: every record, name and value must lie inside the header's fileEnd and
// the bytes at hand and outside the 20-byte header; a chain that comes back to a record it
// passed, a name whose stored length is 0 or whose last byte is not NUL, ends the walk with
// a one-line reason and the offset at fault. The walk reads each record once, so it ends on
// any input. It is not the structural check: free space, overlaps and capacities are the
// checker's business (store_check.h) and do not stop a walk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "prftool/profile_contents.h"

struct WalkResult {
  bool ok = false;
  std::string reason;   // when !ok: what was wrong
  uint32_t offset = 0;  // when !ok: the file offset of the record or field at fault
};

WalkResult ReadProfileContents(std::string_view file, ProfileContents* contents);

// The first application of that name, and its first key of that name, as the profile
// service would find them; false when absent.
bool FindValue(const ProfileContents& contents, std::string_view app, std::string_view key,
               std::string* value);
