#include "libprofkit/engine_errors.h"

#include <vector>

#include "profile/service/error_hook.h"
#include "profile/store/store_state.h"

namespace profkit {

Error::Error(int code, const std::string& words) : std::runtime_error(words), code_(code) {}

}  // namespace profkit

namespace profkit_internal {
using namespace profkit;

int LastEngineCode() {
  const std::vector<ErrorHookCall> calls = ErrorHookRecord();
  return calls.empty() ? Store().statusWord : calls.front().code;
}

void Throw(int code, std::string_view path, std::string_view reason) {
  throw Error(code, std::string(path) + ": " + std::string(reason));
}

}  // namespace profkit_internal
