// Status: how a call above the host says it failed, returned by value.
//
// A Status names what kind of failure it is (so that a caller can decide without reading
// words), the code behind it when the engine or the host gave one, one line of words for
// the user, and, where a file and a place in it are at fault, the file and the offset. The
// programs, the access library and the installable library all speak it; the library makes
// its profkit::Error from one in one place (libprofkit/engine_errors.h).
//
// An ok Status may still carry a message: a line the user must see although the call did
// what it was asked (a journal that could not be removed, say). Nothing else of an ok Status
// is set.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace profkit {

enum class StatusKind {
  kOk,
  kNotFound,         // the file, application or key is not there
  kInUse,            // another program holds the file
  kDamaged,          // the file is not a sound profile
  kNewerFormat,      // the file is in the newer record-tagged format
  kInvalidArgument,  // refused before anything was tried: a name too long, not a regular file
  kNoMemory,
  kEngine,  // the profile engine refused or failed; engineCode says which
  kHost,    // the host refused or failed; hostCode says which
  kOther,
};

struct Status {
  StatusKind kind = StatusKind::kOk;
  uint32_t engineCode = 0;  // the engine's error code when it gave one, else 0
  uint32_t hostCode = 0;    // the host's error code (host_error.h) when it gave one, else 0
  std::string message;      // one line: why it failed, or a note beside an ok
  std::string file;         // the file at fault, when one is
  uint32_t offset = 0;      // with hasOffset: the offset in file of the record at fault
  bool hasOffset = false;

  bool ok() const { return kind == StatusKind::kOk; }
};

inline Status OkStatus() {
  return Status{};
}

// A failure of that kind with its message and no code.
inline Status Failure(StatusKind kind, std::string message) {
  Status s;
  s.kind = kind;
  s.message = std::move(message);
  return s;
}

}  // namespace profkit
