#include "prfdown/replace_file.h"

#include "prfdown/down_names.h"

namespace profkit {

namespace {

HostError CloseHandle(HostFile& file) {
  HostError err = HostClose(file);
  file = HOST_NO_FILE;
  return err;
}

// The part of a path before its last '/' ("" without one): the directory that holds it.
std::string DirectoryPart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

HostError Failed(ReplaceReport* report, ReplaceStep step, HostError err) {
  report->step = step;
  return err;
}

}  // namespace

// The input's directory, and the side files' one when the last "." put them elsewhere.
HostError SyncDirectories(const std::string& inputName, const std::string& sideName) {
  HostError err = HostSyncDirectoryOf(inputName.c_str());
  if (err == HOST_OK && DirectoryPart(sideName) != DirectoryPart(inputName)) {
    err = HostSyncDirectoryOf(sideName.c_str());
  }
  return err;
}

HostError WriteTempPiece(HostFile temp, const uint8_t* bytes, uint32_t size, uint32_t* stored) {
  HostError err = HostWrite(temp, bytes, size, stored);
  if (err == HOST_OK) HostStartWriteBack(temp);  // a hint; the flush is the guarantee
  return err;
}

HostError PatchTemp(HostFile temp, uint64_t offset, const uint8_t* bytes, uint32_t size,
                    uint32_t* stored) {
  return HostWriteAt(temp, offset, bytes, size, stored);
}

HostError ReplaceFile(const NlsInfo& nls, HostFile& input, HostFile& temp,
                      const std::string& inputName, const std::string& tempName,
                      ReplaceReport* report) {
  *report = ReplaceReport{};
  HostError err = HostFlush(temp);
  if (err != HOST_OK) return Failed(report, ReplaceStep::kFlush, err);

  report->backupName = DeriveSideName(nls, inputName, DOWN_BACKUP_SUFFIX);

  // Both files stay locked through the swap: the input's lock goes with it to the backup
  // name, the temporary file's with it to the input name.
  err = HostRename(inputName.c_str(), report->backupName.c_str());
  if (err != HOST_OK) return Failed(report, ReplaceStep::kRenameInput, err);
  // From here until the next rename succeeds, the original bears only the backup name.
  err = HostRename(tempName.c_str(), inputName.c_str());
  if (err != HOST_OK) return Failed(report, ReplaceStep::kRenameTemp, err);
  // The delete is last: the converted file bears the input name before the backup goes.
  HostError deleted = HostDelete(report->backupName.c_str());
  // One sync puts both renames (and the delete) on disk, so that a crash after the run
  // brings back neither the temporary name nor the backup.
  err = SyncDirectories(inputName, tempName);
  if (deleted != HOST_OK) return Failed(report, ReplaceStep::kDeleteBackup, deleted);
  if (err != HOST_OK) return Failed(report, ReplaceStep::kSyncDirectory, err);
  err = CloseHandle(temp);
  if (err != HOST_OK) return Failed(report, ReplaceStep::kCloseTemp, err);
  err = CloseHandle(input);
  if (err != HOST_OK) return Failed(report, ReplaceStep::kCloseInput, err);
  return HOST_OK;
}

}  // namespace profkit
