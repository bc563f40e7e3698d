// ReplaceFile: puts the converted bytes in the place of the input file, keeping the input
// under a backup name until the swap is complete.
//
// Steps, each only when the one before succeeded:
//   1. write the output to the temporary file, in pieces of REPLACE_WRITE_PIECE bytes whose
//      way to the device starts as soon as each is handed over, then flush the file: its
//      bytes are on disk before anything is renamed. A write that stores fewer bytes than
//      asked fails with HOST_DISK_FULL; a failed flush fails like a failed write
//   2. close the temporary file, then the input
//   3. derive the backup name (input name, last "." on, replaced by ".@@@")
//   4. rename the input to the backup name (the host refuses when that name exists)
//   5. rename the temporary file to the input name
//   6. delete the backup
//
// What the files are after a failure at each step:
//   1     input unchanged; the temporary file stays, empty, partly written, or written
//         but not known to be on disk (flush)
//   2     input unchanged; the complete temporary file stays
//   4     input unchanged; the complete temporary file stays
//   5     the original exists only under the backup name, the converted file only under the
//         temporary name
//   6     conversion complete; the backup stays
//
// The handles are borrowed; a handle this closes (step 2) is set to HOST_NO_FILE, whether
// the close succeeded or not. The temporary file is expected open at position 0.
// Result: HOST_OK, or the host code of the failing step, with the step in *report.
#pragma once

#include <cstdint>
#include <string>

#include "common/nls.h"
#include "host/host_file.h"

// Bytes handed to one write of step 1.
inline constexpr uint32_t REPLACE_WRITE_PIECE = uint32_t{4} << 20;

enum class ReplaceStep {
  kNone,
  kWrite,
  kFlush,  // the temporary file's bytes could not be put on disk
  kCloseTemp,
  kCloseInput,
  kRenameInput,  // input -> backup
  kRenameTemp,   // temporary -> input
  kDeleteBackup,
};

struct ReplaceReport {
  ReplaceStep step = ReplaceStep::kNone;  // the failing step, kNone on success
  uint32_t written = 0;                   // bytes stored by the writes of step 1
  std::string backupName;                 // set from step 3 on
};

HostError ReplaceFile(const NlsInfo& nls, HostFile& input, HostFile& temp, const uint8_t* out,
                      uint32_t length, const std::string& inputName, const std::string& tempName,
                      ReplaceReport* report);
