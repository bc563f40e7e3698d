// Names of the converter's side files: the temporary file the converted profile is written
// to and the backup name the original carries while the two are swapped.
//
// Both replace everything from the last "." of the file's own name (the part after the
// last "/"; that "." included) by their suffix, or append the suffix when the file's name
// holds no ".". A "." in a directory part never counts ("data.old/user" gives
// "data.old/user.!!!"), so the side files always stand beside the file, in its directory.
// With double-byte ranges in nls, the second byte of a double-byte character is never taken
// for the "."; every "/" byte ends a directory part, as it does for the host's file system.
// Names are not limited in length; the host refuses what it cannot open.
//
// Two files of one directory whose names differ only after their last "." ("u.ini",
// "u.dat") share their side names. Their conversions never meet in one file: the one that
// comes second finds the temporary file held (the deny-write lock, temp_file.h) or the
// backup name taken (the host's rename refuses to replace a file) and stops with the
// input unchanged.
#pragma once

#include <string>

#include "common/nls.h"

namespace profkit {

inline constexpr char DOWN_TEMP_SUFFIX[] = ".!!!";
inline constexpr char DOWN_BACKUP_SUFFIX[] = ".@@@";

// Offset of the last "." of path's own name that is a character of its own, or
// std::string::npos.
size_t FindLastDot(const NlsInfo& nls, const std::string& path);

// path cut at its last "." (see above) with suffix appended.
std::string DeriveSideName(const NlsInfo& nls, const std::string& path, const char* suffix);

}  // namespace profkit
