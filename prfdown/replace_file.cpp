#include "prfdown/replace_file.h"

#include <algorithm>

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

  // Each piece goes to the device while the next is handed over; the flush then waits only
  // for the tail, and puts the whole file on disk before anything is renamed.
  while (report->written < length) {
    uint32_t piece = std::min(length - report->written, REPLACE_WRITE_PIECE);
    uint32_t stored = 0;
    HostError err = HostWrite(temp, out + report->written, piece, &stored);
    report->written += stored;
    if (err != HOST_OK) return Failed(report, ReplaceStep::kWrite, err);
    // The host reported no error yet stored less: the disk took no more.
    if (stored != piece) return Failed(report, ReplaceStep::kWrite, HOST_DISK_FULL);
    HostStartWriteBack(temp);  // a hint; the flush below is the guarantee
  }
  HostError err = HostFlush(temp);
  if (err != HOST_OK) return Failed(report, ReplaceStep::kFlush, err);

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
