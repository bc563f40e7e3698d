/*
 * Turns a Status into the Error that callers of the library catch. Each throwing function ends in
 * Raise, which maps the kind, carries over engine code and file, and puts the file name before the
 * message when asked to. None of them returns, so callers need no code after the call.
 */
#include "libprofkit/engine_errors.h"

namespace profkit {

Error::Error(int code, const std::string& words) : std::runtime_error(words), code_(code) {}

Error::Error(ErrorKind kind, int code, const std::string& path, const std::string& words)
    : std::runtime_error(words), code_(code), kind_(kind), path_(path) {}

}  // namespace profkit

namespace profkit::internal {
using namespace profkit;

namespace {

ErrorKind KindOf(StatusKind kind) {
  switch (kind) {
    case StatusKind::kNotFound:
      return ErrorKind::kNotFound;
    case StatusKind::kInUse:
      return ErrorKind::kInUse;
    case StatusKind::kDamaged:
      return ErrorKind::kDamaged;
    case StatusKind::kNewerFormat:
      return ErrorKind::kNewerFormat;
    case StatusKind::kInvalidArgument:
      return ErrorKind::kInvalidArgument;
    case StatusKind::kNoMemory:
      return ErrorKind::kNoMemory;
    case StatusKind::kEngine:
      return ErrorKind::kEngine;
    case StatusKind::kHost:
      return ErrorKind::kHost;
    // A Status that holds no failure still yields an Error, of kind kOther. With no default label,
    // compilers can warn when a new StatusKind has no case.
    case StatusKind::kOk:
    case StatusKind::kOther:
      break;
  }
  return ErrorKind::kOther;
}

// The one place an Error is made from a Status; named: the words name status.file.
[[noreturn]] void Raise(const Status& status, bool named) {
  throw Error(KindOf(status.kind), static_cast<int>(status.engineCode), status.file,
              named ? status.file + ": " + status.message : status.message);
}

}  // namespace

void Throw(const Status& status) {
  Raise(status, true);
}

void Throw(StatusKind kind, int code, std::string_view path, std::string_view reason) {
  Status status = Failure(kind, std::string(reason));
  // Stored unsigned and cast back in Raise: -1 is kept as 4294967295 and comes out as -1.
  status.engineCode = static_cast<uint32_t>(code);
  status.file = std::string(path);
  Raise(status, true);
}

void ThrowUnnamed(StatusKind kind, std::string_view reason) {
  Raise(Failure(kind, std::string(reason)), false);
}

}  // namespace profkit::internal
