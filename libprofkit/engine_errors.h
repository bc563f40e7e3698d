// INTERNAL to libprofkit: the Error to throw for a failure, made from a Status (common/status.h)
// in one place. The access library's calls return the engine's code of a failed request in
// their Status; what this library finds itself it says as a Status of its own.
#pragma once

#include <string>
#include <string_view>

#include "common/status.h"
#include "profkit/error.h"

namespace profkit::internal {

// An Error of status's kind and engine code, for status.file: its words are
// "FILE: MESSAGE", its path() FILE.
[[noreturn]] void Throw(const Status& status);
// The same for a failure this library finds: a Status of that kind, code and file.
[[noreturn]] void Throw(StatusKind kind, int code, std::string_view path, std::string_view reason);
// A failure that names no file ("profile is not open"): its words are the reason alone.
[[noreturn]] void ThrowUnnamed(StatusKind kind, std::string_view reason);

}  // namespace profkit::internal
