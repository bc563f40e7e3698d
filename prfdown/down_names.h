// Names of the converter's side files: the temporary file the converted profile is written
// to and the backup name the original carries while the two are swapped.
//
// Both replace everything from the last "." of the whole path (that "." included) by their
// suffix, or append the suffix when the path holds no ".". The "." may lie in a directory
// part ("data.old/user" gives "data.!!!"), which puts the side files outside that directory.
// With double-byte ranges in nls, the second byte of a double-byte character is never taken
// for the ".". Names are not limited in length; the host refuses what it cannot open.
#pragma once

#include <string>

#include "common/nls.h"

inline constexpr char DOWN_TEMP_SUFFIX[] = ".!!!";
inline constexpr char DOWN_BACKUP_SUFFIX[] = ".@@@";

// Offset of the last "." of path that is a character of its own, or std::string::npos.
size_t FindLastDot(const NlsInfo& nls, const std::string& path);

// path cut at its last "." (see above) with suffix appended.
std::string DeriveSideName(const NlsInfo& nls, const std::string& path, const char* suffix);
