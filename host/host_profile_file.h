// Reading a profile file into memory and replacing it with a new copy, for the host's profile
// services. All file access goes through host_file.h (and so through its fault seam); the
// new copy takes the original's place by HostReplace, one rename over it.
//
// A profile file that is held stays open with deny-write sharing until ReleaseProfileFile,
// so that no other writer changes it between the read and the write-back: the lock on the
// file at the path is taken before the new copy is written and kept until the rename is
// done (HostOpen makes sure the file it locked is the one the path names).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "host/host_file.h"
#include "host/host_profile.h"
#include "host/host_profile_model.h"

namespace profkit {

struct HeldProfileFile {
  HostFile handle = HOST_NO_FILE;
  std::string path;  // the file's own path (a symbolic link followed)
  dev_t device = 0;
  ino_t inode = 0;
  bool created = false;  // the open made the file (0 bytes)
  bool classic = false;  // the file held a profile in the classic format
};

struct ProfileFileResult {
  HostProfileStatus status = HostProfileStatus::kOk;
  uint16_t fileError = 0;  // the host code when status is kFileError
  // A write-back that failed after its rename (the sync of the directory): the new copy is
  // in place, but a crash may yet bring the old file back.
  bool replaced = false;
};

// The path a profile file is opened under: path itself, or the target of the symbolic link
// it names. *device and *inode identify the file when it exists (false when it does not).
bool ResolveProfilePath(const char* path, std::string* resolved, dev_t* device, ino_t* inode);

// Opens (creating when missing) and reads the file at path into *data. On failure nothing
// is held, and a file this call created is removed again.
ProfileFileResult HoldProfileFile(const char* path, HeldProfileFile* held, HostProfileData* data);
// Reads the file at path into *data without holding it: read-only, no sharing restriction;
// a missing file reads as an empty profile.
ProfileFileResult PeekProfileFile(const char* path, HostProfileData* data);
// Writes data into a new file beside the held one (same mode, and owner and group as far as
// the process may set them), syncs it, renames it over the held file's path and syncs the
// directory, all while the held file's lock is kept; newer selects the record-tagged
// format. A failed sync is a failure. On failure the new file is
// removed and the held file is unchanged; a held file that the open created (there was none
// before) is removed as well, so that the path is as it was before the open.
ProfileFileResult ReplaceProfileFile(const HeldProfileFile& held, const HostProfileData& data,
                                     bool newer);
// Closes the held file (its lock goes with it).
void ReleaseProfileFile(HeldProfileFile* held);

// Reads a whole profile image of either format (0 bytes: an empty profile).
HostProfileStatus DecodeProfileImage(const uint8_t* in, size_t size, HostProfileData* data);

}  // namespace profkit
