// The temporary file's writes and ReplaceFile, which puts the converted file in the place of
// the input, keeping the input under a backup name until the swap is complete.
//
// The conversion writes the temporary file as it goes (WriteTempPiece for each piece, in
// order from offset 0; PatchTemp for a link field set after its piece was written). Each
// piece's way to the device starts as soon as it is handed over, so that the flush below
// waits only for the tail.
//
// ReplaceFile, once the temporary file holds the whole output; its steps, each only when the
// one before succeeded:
//   1. flush the temporary file: its bytes are on disk before anything is renamed
//   2. derive the backup name (input name, last "." on, replaced by ".@@@")
//   3. rename the input to the backup name (the host refuses when that name exists)
//   4. rename the temporary file to the input name (refused as well when another program
//      made a file of that name in between)
//   5. delete the backup
//   6. sync the directory, so that the renames and the delete survive a crash (also after a
//      failed step 5: the swap itself is complete then)
//   7. close the temporary file, then the input
// Both files stay open with their deny-write locks until the swap is done: another
// program's write-back takes the lock on the file at the input's name before it renames
// its own copy over it, so it can land neither on the input between the two renames (it
// would become the backup and be deleted) nor on the converted file before the run ends.
//
// What the files are after a failure at each step:
//   write input unchanged; the temporary file stays, empty or partly written (the caller
//         removes it)
//   1     input unchanged; the temporary file stays, written but not known to be on disk
//   3     input unchanged; the complete temporary file stays
//   4     the original exists only under the backup name, the converted file only under the
//         temporary name
//   5     conversion complete; the backup stays
//   6     conversion complete, backup deleted; the directory is not known to be on disk
//   7     conversion complete and on disk
//
// The handles are borrowed; a handle this closes (step 7) is set to HOST_NO_FILE, whether
// the close succeeded or not.
// Result: HOST_OK, or the host code of the failing step, with the step in *report.
#pragma once

#include <cstdint>
#include <string>

#include "common/nls.h"
#include "host/host_file.h"

namespace profkit {

// Bytes handed to one write of the temporary file.
inline constexpr uint32_t REPLACE_WRITE_PIECE = uint32_t{1} << 20;

enum class ReplaceStep {
  kNone,
  kWrite,        // a write of the temporary file failed or stored fewer bytes
  kFlush,        // the temporary file's bytes could not be put on disk
  kRenameInput,  // input -> backup
  kRenameTemp,   // temporary -> input
  kDeleteBackup,
  kSyncDirectory,
  kCloseTemp,
  kCloseInput,
};

struct ReplaceReport {
  ReplaceStep step = ReplaceStep::kNone;  // the failing step, kNone on success
  uint64_t written = 0;                   // bytes stored by the piece writes (kWrite)
  std::string backupName;                 // set from step 3 on
};

// One piece at the temporary file's position; *stored receives the bytes stored.
HostError WriteTempPiece(HostFile temp, const uint8_t* bytes, uint32_t size, uint32_t* stored);
// size bytes at offset of the temporary file (already written there), by a positioned
// write that leaves the file position alone.
HostError PatchTemp(HostFile temp, uint64_t offset, const uint8_t* bytes, uint32_t size,
                    uint32_t* stored);

// Syncs the directory of inputName and, when it stands elsewhere, that of sideName.
HostError SyncDirectories(const std::string& inputName, const std::string& sideName);

HostError ReplaceFile(const NlsInfo& nls, HostFile& input, HostFile& temp,
                      const std::string& inputName, const std::string& tempName,
                      ReplaceReport* report);

}  // namespace profkit
