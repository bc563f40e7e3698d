// Creating a file that appears whole or not at all.
//
// HostCreateWholeFile(path, bytes, length, permissions) makes a new file at path holding
// exactly those bytes: they are written and synced into a file without a name (O_TMPFILE in
// path's directory), which is then linked at path, never over anything already there, and
// the directory is synced. Whatever cuts it short (a failure, a kill, a crash) leaves either
// no file at path or the whole file; never an empty or partial one. Returns HOST_OK, or
// HOST_FILE_EXISTS when something is at path already (it is left as it is), or the error
// of the step that failed (nothing is left at path then).
//
// On a file system without unnamed files the bytes go to a temporary name beside path
// (path + "-new.XXXXXX") instead, renamed to path the same way (never over a file there);
// only a kill or a crash before that rename can leave the temporary file behind.
//
// Through the host's system table (host_system.h), so the fault seam (host_fault.h) counts
// the new file as HostFaultOp::kOpen, the write as kWrite, the file's sync and the
// directory's as kFlush, and the naming as kRename. permissions are the new file's mode
// bits (within 0777), less the process's umask.
#pragma once

#include <cstdint>

#include "host/host_error.h"

namespace profkit {

// *failedCall (when not null) receives the step that failed: "open", "write", "fdatasync",
// "link" or "directory sync"; null on success and for HOST_FILE_EXISTS.
HostError HostCreateWholeFile(const char* path, const void* bytes, uint32_t length,
                              uint32_t permissions, const char** failedCall = nullptr);

}  // namespace profkit
