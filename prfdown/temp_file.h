// CreateTempFile: the converter's temporary file, created new and held with deny-write
// sharing for the whole run, so that a running conversion can be told from a dead one.
//
// A file already at the name is either held by a running conversion (its deny-write lock
// cannot be had) or left behind by one that died: the first stops this run with
// HOST_FILE_EXISTS (two runs over the same name stay apart); the second is stale and is
// removed (while this run holds its lock, so that no other run takes it meanwhile) before
// the file is created anew. Only a regular file is ever removed: anything else at the name
// (a directory, a pipe, a symbolic link, which is never followed) stops the run as a file
// that exists. A file at the name that this run cannot open (another user's) is taken for a
// held one, and so is the new file when another run locked it before this one could (that
// run found it at the name and probed it for a stale one).
//
// permissions: the mode the new file is asked for (the umask applies; the caller copies the
// input's mode afterwards).
// Result: the handle, or the host code of what failed, with staleKept set when a stale
// file could not be removed (its error in error).
#pragma once

#include <cstdint>
#include <string>

#include "host/host_file.h"

namespace profkit {

struct TempFileResult {
  HostError error = HOST_OK;
  HostFile handle = HOST_NO_FILE;
  bool held = false;       // HOST_FILE_EXISTS: the file at the name is in another run's use
  bool staleKept = false;  // a stale file could not be removed
};

TempFileResult CreateTempFile(const std::string& tempName, uint32_t permissions);

}  // namespace profkit
