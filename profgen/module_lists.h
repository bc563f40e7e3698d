// The fix-up of the host's module lists in a profile that existed before the run: the
// application "SYS_DLLS" holds three lists of module names the host loads, keys
// "LoadOneTime", "LoadPerProcess" and "Load". After an RC script has run over such a
// profile, names that must be listed are added and names that must no longer be are
// removed.
//
// A list is the key's value as stored: names separated by blanks, then one NUL that counts
// in the stored length. A value whose last byte is not a NUL is a list of all its bytes; it
// gains the NUL when it is written back. Names match byte for byte, as whole words only. A list is
// never created: a missing key, or one whose value has length 0, stays as it is (a value that is
// only the NUL is an empty list and gets additions). Per key, additions come first, then
// removals; a key whose list changed is written back whole. Failures (a size query, the
// working copy's memory, the read) skip that key. A write the file's rules refuse (no room
// left) is skipped too; one that failed in the host or the engine ends the command with
// message 1 (list_failure.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace profkit {

// Runs the fix-up on the open profile. Returns the message that ends the run (its reason
// set, diagnostics.h), or 0.
[[nodiscard]] int FixModuleLists(uint32_t profile);

// Position of word as a whole word within the first length bytes of list (words are
// separated by blanks and end at a blank or a NUL), or -1. Only the first occurrence
// counts. REQUIRES: word is not empty.
ptrdiff_t FindListWord(const char* list, size_t length, const char* word);

}  // namespace profkit
