/*
 * Builds the library's exception, and throws it with the file's path put before the reason, so
 * callers pass the bare reason.
 */
#include "libprofkit/engine_errors.h"

namespace profkit {

Error::Error(int code, const std::string& words) : std::runtime_error(words), code_(code) {}

}  // namespace profkit

namespace profkit_internal {
using namespace profkit;

void Throw(int code, std::string_view path, std::string_view reason) {
  throw Error(code, std::string(path) + ": " + std::string(reason));
}

}  // namespace profkit_internal
