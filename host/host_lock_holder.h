// Who holds a profile's deny-write lock, for the message of an open that met it
// (HOST_SHARING_VIOLATION). The lock is an open-file-description lock, which the system
// does not tie to a process, so the holder is found by looking through the open files of
// the processes this user may see (/proc/PID/fdinfo) for one whose lock lies on the file.
// Information only: nothing is changed, and a holder that cannot be seen (another user's
// process, a file on another machine) is simply not known.
#pragma once

#include <string>

namespace profkit {

// "in use by another program (NAME, process PID); try again once it is done", or without
// the parenthesis when the holder is not known.
std::string HostInUseReason(const char* path);

// "NAME, process PID" of a process other than this one that holds a lock on the file at
// path; "" when none is found.
std::string HostLockHolder(const char* path);

}  // namespace profkit
