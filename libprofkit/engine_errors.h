// INTERNAL to libprofkit: the Error to throw for a failure, in one place. The engine's code
// for the request that just failed is FailedRequestCode (profile/service/error_hook.h).
#pragma once

#include <string>
#include <string_view>

#include "profkit/error.h"

namespace profkit_internal {

// An Error whose words are "PATH: REASON".
[[noreturn]] void Throw(int code, std::string_view path, std::string_view reason);

}  // namespace profkit_internal
