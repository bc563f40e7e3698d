#include "prfdown/replace_file.h"

#include "prfdown/down_names.h"

namespace {

HostError CloseHandle(HostFile& file) {
  HostError err = HostClose(file);
  file = HOST_NO_FILE;
  return err;
}

HostError Failed(ReplaceReport* report, ReplaceStep step, HostError err) {
  report->step = step;
  return err;
}

}  // namespace

HostError ReplaceFile(const NlsInfo& nls, HostFile& input, HostFile& temp, const uint8_t* out,
                      uint32_t length, const std::string& inputName, const std::string& tempName,
                      ReplaceReport* report) {
  *report = ReplaceReport{};

  HostError err = HostWrite(temp, out, length, &report->written);
  if (err != HOST_OK) return Failed(report, ReplaceStep::kWrite, err);
  // The host reported no error yet stored less: the disk took no more.
  if (report->written != length) return Failed(report, ReplaceStep::kWrite, HOST_DISK_FULL);

  err = CloseHandle(temp);
  if (err != HOST_OK) return Failed(report, ReplaceStep::kCloseTemp, err);
  err = CloseHandle(input);
  if (err != HOST_OK) return Failed(report, ReplaceStep::kCloseInput, err);

  report->backupName = DeriveSideName(nls, inputName, DOWN_BACKUP_SUFFIX);

  err = HostRename(inputName.c_str(), report->backupName.c_str());
  if (err != HOST_OK) return Failed(report, ReplaceStep::kRenameInput, err);
  // From here until the next rename succeeds, the original bears only the backup name.
  err = HostRename(tempName.c_str(), inputName.c_str());
  if (err != HOST_OK) return Failed(report, ReplaceStep::kRenameTemp, err);
  err = HostDelete(report->backupName.c_str());
  if (err != HOST_OK) return Failed(report, ReplaceStep::kDeleteBackup, err);
  return HOST_OK;
}
