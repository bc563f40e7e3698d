#include "profile/service/error_hook.h"

#include <new>

#include "profile/service/engine.h"
#include "profile/store/store_state.h"

namespace profkit {

namespace {

ErrorHookLog& Record() {
  return BoundEngine().errors;
}

void Keep(const ErrorHookCall& call) {
  ErrorHookLog& r = Record();
  ++r.total;
  // Bounded, so that a long run of failing requests cannot grow the process without end.
  // The hook must never fail its caller: a record that cannot grow just stops growing.
  if (r.calls.size() < ERROR_HOOK_RECORD_LIMIT) {
    try {
      r.calls.push_back(call);
    } catch (const std::bad_alloc&) {
    }
  }
}

}  // namespace

void ErrorHook(uint16_t severity, uint16_t code) {
  Keep({severity, code, 0});
}

void ErrorHookCell(uint32_t errorCell) {
  Keep({static_cast<uint16_t>(errorCell >> 16), static_cast<uint16_t>(errorCell), ERROR_CELL_WORD});
}

std::vector<ErrorHookCall> ErrorHookRecord() {
  return Record().calls;
}
uint64_t ErrorHookRecordCount() {
  return Record().total;
}
void ClearErrorHookRecord() {
  Record() = ErrorHookLog{};
}

uint16_t FailedRequestCode() {
  const ErrorHookLog& r = Record();
  return r.calls.empty() ? Store().statusWord : r.calls.front().code;
}

}  // namespace profkit
