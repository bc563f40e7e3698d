// A scratch directory for a run that must write nothing beside the user's files (a dry run,
// repair to standard output): made under $TMPDIR (else /tmp) with a name of its own, and
// removed with everything in it, never following a symbolic link out of it. Beside it the
// two file helpers those runs use: the bytes of a file, and a file written and synced.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace profkit {

struct ScratchDir {
  std::string path;  // empty until made
};

// false, with the reason, when no directory could be made.
bool MakeScratch(ScratchDir* dir, std::string* reason);
// Removes the directory and all it holds; nothing when it was never made.
void RemoveScratch(const ScratchDir& dir);

// The bytes of path, or nullopt when it cannot be read (missing).
std::optional<std::string> ReadWholeFile(const std::string& path);
// Writes bytes to path (created or truncated) and syncs it; false on any failure.
bool WriteSyncedFile(const std::string& path, const std::string& bytes, mode_t mode);

}  // namespace profkit
