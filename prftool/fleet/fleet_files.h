// The files a fleet command works on: the FILEs named on its command line, in the order
// given, then for each `-r DIR` every regular file below DIR, in byte order of their paths
// (so that two runs over one tree list it alike).
//
// Below a DIR a file is taken when its own name matches GLOB (fnmatch(3), no flags) or,
// without --name, when its first four bytes are a profile's first word in either format:
// the classic signature FF FF FF FF or the newer format's magic DD CC BB AA. Symbolic links
// are never followed (neither to a file nor into a directory); the converter's side files
// (".!!!", ".@@@") and rollback journals ("-journal") are never taken, since a run over
// them would fight the run that owns them; nor, without --name, backups (names ending in
// ".bak" or in backupSuffix, the run's own --backup suffix), which a second run with
// --backup would otherwise edit as profiles of their own. A DIR that cannot be read is an error; a
// directory below it that cannot be read is named in unread and skipped.
#pragma once

#include <string>
#include <vector>

namespace profkit {

struct FleetFiles {
  std::vector<std::string> paths;
  std::vector<std::string> unread;  // "DIR: reason" for directories below a DIR not read
  std::string error;                // a DIR that is no directory or cannot be read
};

FleetFiles CollectFleetFiles(const std::vector<std::string>& named,
                             const std::vector<std::string>& dirs, const std::string& nameGlob,
                             bool hasNameGlob, const std::string& backupSuffix = "");

// The file starts with either format's first word.
bool LooksLikeProfile(const std::string& path);

}  // namespace profkit
