#include "prfdown/down_run.h"

#include <cinttypes>
#include <cstdio>

#include "host/host_error_name.h"
#include "host/host_file.h"
#include "host/host_memory.h"
#include "prfdown/convert.h"
#include "prfdown/down_names.h"
#include "prfdown/newer_format.h"
#include "prfdown/replace_file.h"

namespace {

std::string Describe(HostError err) {
  return HostErrorName(err);
}

std::string Hex32(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIX32, v);
  return text;
}

std::string FormatReason(const ConvertReport& r) {
  std::string at = " at offset " + std::to_string(r.offset);
  switch (r.fault) {
    case ConvertFault::kNone:
      break;
    case ConvertFault::kBadMagic:
      return "not in the newer profile format: no magic 0xAABBCCDD at offset 0";
    case ConvertFault::kWrongTag:
      return "not in the newer profile format: record of tag " + Hex32(r.tag) + at +
             " where an application record must stand";
    case ConvertFault::kTruncated:
      return "not in the newer profile format: record" + at + " runs past the end of the file";
    case ConvertFault::kNameTooLong:
      return "cannot convert: name of " + std::to_string(r.length) + " bytes in the record" + at +
             " is longer than the classic format holds (" + std::to_string(NEWER_MAX_NAME) + ")";
    case ConvertFault::kValueTooLong:
      return "cannot convert: value of " + std::to_string(r.length) + " bytes in the record" + at +
             " is longer than the classic format holds (" + std::to_string(NEWER_MAX_VALUE) + ")";
    case ConvertFault::kTooLarge:
      return "cannot convert: the output passes the 4 GB limit of the classic format";
    case ConvertFault::kOutputFull:
      return "internal error: output buffer too small";
  }
  return "cannot convert";
}

std::string ReplaceReason(HostError err, const ReplaceReport& r, uint32_t length,
                          const std::string& temp) {
  std::string code = Describe(err);
  switch (r.step) {
    case ReplaceStep::kNone:
      break;
    case ReplaceStep::kWrite:
      if (err == HOST_DISK_FULL && r.written != length) {
        return "wrote only " + std::to_string(r.written) + " of " + std::to_string(length) +
               " bytes to the temporary file " + temp + "; the file is unchanged";
      }
      return "cannot write the temporary file " + temp + ": " + code + "; the file is unchanged";
    case ReplaceStep::kFlush:
      return "cannot put the temporary file " + temp + " on disk: " + code +
             "; the file is unchanged";
    case ReplaceStep::kCloseTemp:
      return "cannot close the temporary file " + temp + ": " + code + "; the file is unchanged";
    case ReplaceStep::kCloseInput:
      return "cannot close: " + code + "; the file is unchanged";
    case ReplaceStep::kRenameInput:
      return "cannot rename it to the backup " + r.backupName + ": " + code +
             "; the file is unchanged";
    case ReplaceStep::kRenameTemp:
      return "cannot rename the converted file " + temp + " to it: " + code +
             "; the original is kept as " + r.backupName;
    case ReplaceStep::kDeleteBackup:
      return "converted, but cannot delete the backup " + r.backupName + ": " + code;
  }
  return code;
}

// Holds the run's handles and closes whatever is still open when the run ends.
struct Handles {
  HostFile input = HOST_NO_FILE;
  HostFile temp = HOST_NO_FILE;
  bool tempCreated = false;  // this run made the temporary file
  bool keepTemp = false;     // it holds the only complete converted copy
  ~Handles() {
    if (temp != HOST_NO_FILE) HostClose(temp);
    if (input != HOST_NO_FILE) HostClose(input);
  }
};

DownOutcome Fail(const std::string& path, int status, const std::string& reason) {
  return DownOutcome{status, "prfdown: " + path + ": " + reason};
}

DownOutcome RunSteps(const NlsInfo& nls, const std::string& path, const std::string& tempName,
                     Handles& h) {
  HostOpenOptions inputMode;
  inputMode.access = HostAccess::kReadWrite;
  inputMode.action = HostOpenAction::kOpenExisting;
  inputMode.denyWrite = true;
  inputMode.writeThrough = true;
  HostOpenResult opened = HostOpen(path.c_str(), inputMode);
  if (opened.error != HOST_OK) {
    return Fail(path, opened.error, "cannot open: " + Describe(opened.error));
  }
  h.input = opened.handle;

  // The same mode without write-through: ReplaceFile flushes the temporary file once, after
  // its last write, before the input loses its name.
  HostOpenOptions tempMode = inputMode;
  tempMode.action = HostOpenAction::kCreateNew;
  tempMode.writeThrough = false;
  // The temporary file becomes the input: it is created with the input's permissions, so
  // that a private profile does not become readable by others. Unknown, it is private.
  if (HostFilePermissions(h.input, &tempMode.createPermissions) != HOST_OK) {
    tempMode.createPermissions = 0600;
  }
  opened = HostOpen(tempName.c_str(), tempMode);
  if (opened.error != HOST_OK) {
    return Fail(path, opened.error,
                "cannot create the temporary file " + tempName + ": " + Describe(opened.error));
  }
  h.temp = opened.handle;
  h.tempCreated = true;

  uint64_t size = 0;
  HostError err = HostFileSize(h.input, &size);
  if (err != HOST_OK) return Fail(path, err, "cannot query the size: " + Describe(err));
  if (size == 0) return Fail(path, DOWN_BAD_FORMAT, "not in the newer profile format: empty file");
  // The classic format addresses at most 4 GB; so does one host read.
  if (size > 0xFFFFFFFFu) {
    return Fail(path, DOWN_BAD_FORMAT,
                "cannot convert: the file passes the 4 GB limit of the classic format");
  }
  uint32_t inSize = static_cast<uint32_t>(size);

  // One block holds the input at its end and receives the output from its start.
  // Every byte of it is written before it is read (the read fills the end, the conversion
  // the start), so it is not zero-filled first.
  HostRawBlock block;
  size_t blockSize = ConvertBound(inSize);
  if (!HostAllocateRawBlock(block, blockSize)) {
    return Fail(path, HOST_NOT_ENOUGH_MEMORY,
                "cannot hold " + std::to_string(blockSize) +
                    " bytes for the conversion: " + Describe(HOST_NOT_ENOUGH_MEMORY));
  }
  uint8_t* in = block.data() + (blockSize - inSize);
  uint32_t got = 0;
  err = HostRead(h.input, in, inSize, &got);
  if (err != HOST_OK) return Fail(path, err, "cannot read: " + Describe(err));
  // Converting part of a file would lose the rest without a word.
  if (got != inSize) {
    return Fail(path, HOST_GEN_FAILURE,
                "read only " + std::to_string(got) + " of " + std::to_string(inSize) + " bytes");
  }
  if (!HasNewerMagic(in, inSize)) {
    ConvertReport bad;
    bad.fault = ConvertFault::kBadMagic;
    return Fail(path, DOWN_BAD_FORMAT, FormatReason(bad));
  }

  ConvertReport report;
  uint32_t length = ConvertInPlace(nls, block.data(), blockSize, inSize, &report);
  if (length == 0) return Fail(path, DOWN_BAD_FORMAT, FormatReason(report));

  ReplaceReport replace;
  err = ReplaceFile(nls, h.input, h.temp, block.data(), length, path, tempName, &replace);
  // Once the input is the backup, the temporary file is the converted copy (or, after the
  // backup's delete failed, already the input).
  h.keepTemp =
      replace.step == ReplaceStep::kRenameTemp || replace.step == ReplaceStep::kDeleteBackup;
  if (err != HOST_OK) return Fail(path, err, ReplaceReason(err, replace, length, tempName));
  return DownOutcome{};
}

}  // namespace

DownOutcome RunDown(const NlsInfo& nls, const std::string& path) {
  const std::string tempName = DeriveSideName(nls, path, DOWN_TEMP_SUFFIX);
  Handles h;
  DownOutcome outcome = RunSteps(nls, path, tempName, h);
  // The input is unchanged under its name: the temporary file holds nothing that is not in
  // it. Removed while the input is still held, so no other run meets it half gone.
  if (outcome.status != DOWN_OK && h.tempCreated && !h.keepTemp) {
    if (h.temp != HOST_NO_FILE) {
      HostClose(h.temp);
      h.temp = HOST_NO_FILE;
    }
    if (HostDelete(tempName.c_str()) != HOST_OK) {
      outcome.message += "; the temporary file " + tempName + " stays behind";
    }
  }
  return outcome;
}
