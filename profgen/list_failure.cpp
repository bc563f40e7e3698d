#include "profgen/list_failure.h"

#include <cstdint>
#include <vector>

#include "profgen/diagnostics.h"
#include "profgen/engine_reason.h"
#include "profile/service/profile_service.h"

namespace profkit {

namespace {

// The codes of a fault: the host or the engine failed. Every other code is a refusal.
constexpr uint16_t kFaultCodes[] = {
    PRF_PL_NO_MEMORY, PRF_NO_MEMORY,      PRF_PL_WRITE_FAILED,
    PRF_WRITE_FAILED, PRF_PL_READ_FAILED, PRF_FILE_IO_FAILED,
};

bool IsFaultCode(uint16_t code) {
  for (const uint16_t fault : kFaultCodes) {
    if (fault == code) return true;
  }
  return false;
}

}  // namespace

bool ListFailureIsFault() {
  const std::vector<ErrorHookCall> calls = ErrorHookRecord();
  // A profile request leaves its code only in the status word.
  if (calls.empty()) return EngineStatusWord() == PRF_OK || IsFaultCode(EngineStatusWord());
  // A fault anywhere in the record is the cause: a refusal that follows it only followed
  // from what could not be read or written.
  for (const ErrorHookCall& c : calls) {
    if (IsFaultCode(c.code)) return true;
  }
  return false;
}

int ListFailure(int message, const std::string& what, const std::string& place) {
  std::string reason = EngineReason(ProfilePathOfRun());
  if (reason.empty()) reason = "a write to the file failed";
  return FailAt(message, place, what + ": " + reason);
}

}  // namespace profkit
