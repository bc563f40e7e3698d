/*
 * Turns the bytes of a newer-format profile into a classic image in memory. ReadNewerAsClassic
 * tests the bytes, converts them through ConvertNewerInMemory and replaces the caller's string
 * only on success, while FaultReason words the converter's report on failure. Error and notice
 * both go out through ReportError, so the return value alone tells them apart.
 */
#include "prftool/newer_read.h"

#include <cstdint>

#include "access/file_bytes.h"
#include "common/nls.h"
#include "prfdown/convert.h"
#include "prftool/commands/commands.h"

namespace profkit {

namespace {

std::string FaultReason(const ConvertReport& r) {
  const std::string at = " at " + std::to_string(r.offset);
  switch (r.fault) {
    case ConvertFault::kNone:
    case ConvertFault::kBadMagic:
      break;
    case ConvertFault::kWrongTag:
      return "damaged newer-format file: record" + at + " where an application must start";
    case ConvertFault::kTruncated:
      return "damaged newer-format file: record" + at + " runs past the end";
    case ConvertFault::kNameWithoutNul:
      return "damaged newer-format file: name of the record" + at + " does not end in NUL";
    case ConvertFault::kNameTooLong:
      return "newer-format file: name of " + std::to_string(r.length) + " bytes in the record" +
             at + " is longer than the classic format holds";
    case ConvertFault::kValueTooLong:
      return "newer-format file: value of " + std::to_string(r.length) + " bytes in the record" +
             at + " is longer than the classic format holds";
    case ConvertFault::kTooLarge:
      return "newer-format file: its contents pass the 4 GB limit of the classic format";
    // These two leave the switch for the general text below, which names no offset.
    case ConvertFault::kOutputFull:
    case ConvertFault::kReadFailed:
      break;
  }
  return "newer-format file: cannot be read";
}

}  // namespace

bool ConvertNewerInMemory(std::string_view newer, std::string* classic, std::string* reason) {
  NlsInfo nls;
  InitNls(0, 0, &nls);
  // The buffer is sized from the input length, before the real output length is known; the resize
  // below cuts off the surplus.
  classic->assign(ConvertBound(newer.size()), '\0');
  ConvertReport report;
  const uint32_t length =
      Convert(nls, reinterpret_cast<const uint8_t*>(newer.data()), newer.size(),
              reinterpret_cast<uint8_t*>(classic->data()), classic->size(), &report);
  // A length of 0 is the failure signal; the report is put into words only then.
  if (length == 0) {
    *reason = FaultReason(report);
    classic->clear();
    return false;
  }
  classic->resize(length);
  return true;
}

std::string NewerReadNotice() {
  return "a newer-format profile, read as prfdown would convert it (in memory; the file is "
         "not changed)";
}

bool ReadNewerAsClassic(const std::string& path, const ToolIo& io, std::string* bytes) {
  if (NewerFormatReason(*bytes).empty()) return true;
  // The image needs a string of its own: the converter reads through a view of *bytes while it
  // fills the output, and after a failure *bytes still holds the input.
  std::string classic, reason;
  if (!ConvertNewerInMemory(*bytes, &classic, &reason)) {
    ReportError(io, InputName(path), reason);
    return false;
  }
  ReportError(io, InputName(path), NewerReadNotice());
  *bytes = std::move(classic);
  return true;
}

}  // namespace profkit
