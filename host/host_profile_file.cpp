#include "host/host_profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "format/newer_records.h"
#include "host/host_error.h"
#include "host/host_journal.h"
#include "host/host_memory.h"
#include "host/host_profile_classic.h"
#include "host/host_profile_newer.h"

namespace profkit {

namespace {

ProfileFileResult Failed(HostProfileStatus status, uint16_t fileError = 0) {
  return ProfileFileResult{status, fileError};
}

ProfileFileResult FileFailed(HostError error) {
  return Failed(HostProfileStatus::kFileError, error == HOST_OK ? HOST_GEN_FAILURE : error);
}

// Reads the whole open file into *data; *classic (when given) tells whether it was a
// non-empty file in the classic format.
ProfileFileResult ReadProfileHandle(HostFile file, HostProfileData* data, bool* classic = nullptr) {
  uint64_t size = 0;
  HostError error = HostFileSize(file, &size);
  if (error != HOST_OK) return FileFailed(error);
  if (size > HOST_PROFILE_MAX_FILE) return Failed(HostProfileStatus::kTooLarge);
  HostBlock image;
  if (!HostResizeBlock(image, static_cast<size_t>(size)))
    return Failed(HostProfileStatus::kNoMemory);
  uint32_t reached = 0;
  error = HostSeek(file, 0, &reached);
  if (error != HOST_OK || reached != 0) return FileFailed(error);
  uint32_t done = 0;
  while (done < size) {
    uint32_t got = 0;
    error = HostRead(file, image.data() + done, static_cast<uint32_t>(size) - done, &got);
    if (error != HOST_OK) return FileFailed(error);
    // The file shrank under us: what is left is not the file whose size we took.
    if (got == 0) return Failed(HostProfileStatus::kBadFormat);
    done += got;
  }
  HostProfileStatus status = DecodeProfileImage(image.data(), image.size(), data);
  if (classic != nullptr) *classic = size != 0 && !HasNewerMagic(image.data(), size);
  return Failed(status);
}

// As ReadProfileHandle, for a file with a valid journal beside it that this reader may not
// roll back: the bytes as the journal's recovery will leave them.
ProfileFileResult ReadProfileHandleThrough(HostFile file, const JournalContents& journal,
                                           HostProfileData* data) {
  uint64_t size = 0;
  HostError error = HostFileSize(file, &size);
  if (error != HOST_OK) return FileFailed(error);
  if (size > HOST_PROFILE_MAX_FILE) return Failed(HostProfileStatus::kTooLarge);
  HostBlock image;
  if (!HostResizeBlock(image, static_cast<size_t>(size))) {
    return Failed(HostProfileStatus::kNoMemory);
  }
  uint32_t got = 0;
  error = HostReadAt(file, 0, image.data(), static_cast<uint32_t>(size), &got);
  if (error != HOST_OK) return FileFailed(error);
  image.resize(got);
  OverlayJournal(journal, &image);
  return Failed(DecodeProfileImage(image.data(), image.size(), data));
}

HostError WriteAll(HostFile file, const uint8_t* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    uint32_t written = 0;
    HostError error = HostWrite(file, bytes + done, static_cast<uint32_t>(size - done), &written);
    if (error != HOST_OK) return error;
    if (written == 0) return HOST_DISK_FULL;
    done += written;
  }
  return HOST_OK;
}

// A device, pipe or directory is no profile file: opening one could block, and writing one
// back would replace it by a regular file.
bool IsRegularOrMissing(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

}  // namespace

HostProfileStatus DecodeProfileImage(const uint8_t* in, size_t size, HostProfileData* data) {
  data->apps.clear();
  if (size == 0) return HostProfileStatus::kOk;
  if (HasNewerMagic(in, size)) return DecodeNewerProfile(in, size, data);
  return DecodeClassicProfile(in, size, data);
}

bool ResolveProfilePath(const char* path, std::string* resolved, dev_t* device, ino_t* inode) {
  char* real = ::realpath(path, nullptr);
  if (real != nullptr) {
    *resolved = real;
    std::free(real);
  } else {
    *resolved = path;
  }
  struct stat st;
  if (::stat(resolved->c_str(), &st) != 0) return false;
  *device = st.st_dev;
  *inode = st.st_ino;
  return true;
}

ProfileFileResult HoldProfileFile(const char* path, HeldProfileFile* held, HostProfileData* data) {
  HeldProfileFile file;
  ResolveProfilePath(path, &file.path, &file.device, &file.inode);
  if (!IsRegularOrMissing(file.path)) return FileFailed(HOST_ACCESS_DENIED);
  HostOpenOptions options;
  options.access = HostAccess::kReadWrite;
  options.action = HostOpenAction::kOpenOrCreate;
  options.denyWrite = true;
  HostOpenResult opened = HostOpen(file.path.c_str(), options);
  if (opened.error != HOST_OK) return FileFailed(opened.error);
  file.handle = opened.handle;
  file.created = opened.created;
  // An edit of profkit's engine cut short by a crash is rolled back before the file is read.
  if (const JournalRecovery r = RecoverProfile(file.path, file.handle); r.error != HOST_OK) {
    HostClose(file.handle);
    if (file.created) HostDelete(file.path.c_str());
    return FileFailed(r.error);
  }
  struct stat st;
  if (::stat(file.path.c_str(), &st) == 0) {
    file.device = st.st_dev;
    file.inode = st.st_ino;
  }
  ProfileFileResult result = ReadProfileHandle(file.handle, data, &file.classic);
  if (result.status != HostProfileStatus::kOk) {
    HostClose(file.handle);
    if (file.created) HostDelete(file.path.c_str());
    return result;
  }
  *held = file;
  return result;
}

ProfileFileResult PeekProfileFile(const char* path, HostProfileData* data) {
  if (!IsRegularOrMissing(path)) return FileFailed(HOST_ACCESS_DENIED);
  HostOpenResult opened = HostOpenToRead(path);
  if (opened.error == HOST_FILE_NOT_FOUND || opened.error == HOST_PATH_NOT_FOUND) {
    data->apps.clear();
    return ProfileFileResult{};
  }
  if (opened.error != HOST_OK) return FileFailed(opened.error);
  const JournalContents journal = ReadJournal(path, opened.handle);
  ProfileFileResult result = journal.state == JournalState::kValid
                                 ? ReadProfileHandleThrough(opened.handle, journal, data)
                                 : ReadProfileHandle(opened.handle, data);
  HostClose(opened.handle);
  return result;
}

namespace {

ProfileFileResult WriteNewCopy(const HeldProfileFile& held, const HostProfileData& data,
                               bool newer) {
  HostBlock image;
  HostProfileStatus status =
      newer ? EncodeNewerProfile(data, &image) : EncodeClassicProfile(data, &image);
  if (status != HostProfileStatus::kOk) return Failed(status);

  uint32_t permissions = 0644;
  if (HostFilePermissions(held.handle, &permissions) != HOST_OK) permissions = 0644;
  HostOpenOptions options;
  options.access = HostAccess::kReadWrite;
  options.action = HostOpenAction::kCreateNew;
  options.denyWrite = false;
  options.createPermissions = permissions;
  std::string temp;
  HostOpenResult opened;
  // A name of this process's own; one left by a process that died is stepped over.
  for (int n = 0; n < 100; ++n) {
    temp = held.path + "." + std::to_string(::getpid()) + "." + std::to_string(n) + ".new";
    opened = HostOpen(temp.c_str(), options);
    if (opened.error != HOST_FILE_EXISTS) break;
  }
  if (opened.error != HOST_OK) return FileFailed(opened.error);
  // The umask narrowed the creation bits, and the copy belongs to this process: it gets
  // the original's mode, and its owner and group as far as this process may set them.
  HostError error = HostCopyModeAndOwner(held.handle, opened.handle);
  if (error == HOST_OK) error = WriteAll(opened.handle, image.data(), image.size());
  if (error == HOST_OK) error = HostFlush(opened.handle);
  HostError closed = HostClose(opened.handle);
  if (error == HOST_OK) error = closed;
  if (error == HOST_OK) error = HostReplace(temp.c_str(), held.path.c_str());
  if (error != HOST_OK) {
    HostDelete(temp.c_str());
    return FileFailed(error);
  }
  // The rename is durable only once the directory is synced: until then a crash may bring
  // the old file back, so a failed sync is a failed write-back (the new copy is in place).
  error = HostSyncDirectoryOf(held.path.c_str());
  if (error != HOST_OK) {
    ProfileFileResult failed = FileFailed(error);
    failed.replaced = true;
    return failed;
  }
  return ProfileFileResult{};
}

// There was no file before the open made this one: with the write-back failed, the path
// goes back to naming nothing (unless something else has taken the name since).
void RemoveCreatedFile(const HeldProfileFile& held) {
  if (!held.created) return;
  struct stat st;
  if (::stat(held.path.c_str(), &st) != 0 || st.st_dev != held.device || st.st_ino != held.inode) {
    return;
  }
  HostDelete(held.path.c_str());
}

}  // namespace

ProfileFileResult ReplaceProfileFile(const HeldProfileFile& held, const HostProfileData& data,
                                     bool newer) {
  ProfileFileResult result = WriteNewCopy(held, data, newer);
  if (result.status != HostProfileStatus::kOk && !result.replaced) RemoveCreatedFile(held);
  return result;
}

void ReleaseProfileFile(HeldProfileFile* held) {
  if (held->handle != HOST_NO_FILE) HostClose(held->handle);
  held->handle = HOST_NO_FILE;
}

}  // namespace profkit
