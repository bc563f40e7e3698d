// INTERNAL to libprofkit: the profile engine's code for the request that just failed, and
// the Error to throw for a failure, in one place.
#pragma once

#include <string>
#include <string_view>

#include "profkit/error.h"

namespace profkit_internal {

// The engine's code for the last failed request: the first code given to the error hook
// since it was cleared (a refusal before the request was sent shows only there), else the
// store's status word. Callers clear the hook's record right before the request.
int LastEngineCode();

// An Error whose words are "PATH: REASON".
[[noreturn]] void Throw(int code, std::string_view path, std::string_view reason);

}  // namespace profkit_internal
