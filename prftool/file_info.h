// What a file is, for prftool info: its format, size, whether it is sound (or its first
// problem), its stamp (application "VX_INFO", key "Version", which PROFGEN writes), its
// counts of applications and keys, its free bytes, and what waits beside it: a rollback
// journal (an edit cut short) or the backup a cut-short conversion left. Reads only; never
// writes, never recovers, never creates. A failure to read is a fact of the record too.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace profkit {

enum class FileFormat {
  kMissing,      // no such file (a waiting backup may be named)
  kUnreadable,   // cannot be opened or read (reason says why)
  kEmpty,        // 0 bytes
  kClassic,      // a classic profile, sound or damaged
  kNewer,        // the newer record-tagged format, sound or damaged
  kNotAProfile,  // neither: no classic signature and more wrong, or shorter than a header
};

struct FileInfo {
  std::string path;
  FileFormat format = FileFormat::kMissing;
  std::string reason;  // kUnreadable, kNotAProfile: why
  uint64_t size = 0;
  bool read = false;  // the contents could be read: the counts and the stamp below hold
  bool sound = false;
  uint64_t problems = 0;     // found by the structural checker (classic), 1 for a damaged newer
  uint64_t firstOffset = 0;  // of the first problem
  std::string firstProblem;  // "" when sound
  bool stamped = false;
  std::string stamp;  // the bytes of VX_INFO/Version, when stamped
  uint32_t applications = 0;
  uint32_t keys = 0;
  uint64_t freeBytes = 0;  // of the free list (classic); a newer file keeps none
  std::string journal;     // "" or what a journal beside the file would do
  std::string backupName;  // the backup name a conversion uses
  std::string backup;      // "" or what waits there and what the next prfdown run does
};

// The facts of the file at path ("-": standard input, which has nothing beside it).
FileInfo InspectFile(const std::string& path, std::istream& in);

// "classic", "newer", "not a profile", "empty", "missing", "unreadable".
const char* FileFormatWord(FileFormat format);

}  // namespace profkit
