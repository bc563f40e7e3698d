#include "profgen/diagnostics.h"

#include <new>
#include <optional>
#include <vector>

#include "host/host_file.h"
#include "profgen/messages.h"

namespace profkit {

namespace {

struct Diagnostics {
  std::string place;  // of the failure, in a script; "" for none
  std::string reason;
  std::vector<ProfgenWarning> warnings;
  int printed[static_cast<int>(WarningKind::kCount)] = {};
  uint64_t held[static_cast<int>(WarningKind::kCount)] = {};
  std::string profile;  // path noted by NoteProfileBefore; "" for none
  bool noted = false;
  std::optional<std::string> before;  // the profile's bytes, or none when it was missing
  bool beforeUnknown = false;         // it was there, but its bytes could not be had
};

Diagnostics& State() {
  static Diagnostics d;
  return d;
}

const char* const kKindNames[] = {
    "mode keyword inside a comment", "mode keyword inside a word", "field cut",
    "program definition skipped",    "journal left behind",
};

// Files larger than this are not kept to compare: no profile is (its offsets are 32 bits),
// and the engine refuses them.
constexpr uint64_t kLargestCompared = 0xFFFFFFFFull;

// The bytes of the file at path, or none when it cannot be read (a missing file above all).
// *unknown is set when the file is there but its bytes cannot be had: a pipe or a device
// (opening or reading one could block or never end), a file too large to compare, or one
// there is not the memory to hold.
std::optional<std::string> ReadWhole(const char* path, bool* unknown = nullptr) {
  bool ignored = false;
  if (unknown == nullptr) unknown = &ignored;
  *unknown = false;
  if (HostIsSpecialFile(path)) {
    *unknown = true;
    return std::nullopt;
  }
  const HostOpenResult opened = HostOpenToRead(path);
  if (opened.error != HOST_OK) return std::nullopt;
  std::string bytes;
  uint64_t size = 0;
  bool regular = false;
  if (HostFileSize(opened.handle, &size) != HOST_OK || size > kLargestCompared ||
      HostFileIsRegular(opened.handle, &regular) != HOST_OK || !regular) {
    HostClose(opened.handle);
    *unknown = true;
    return std::nullopt;
  }
  char buffer[65536];
  try {
    bytes.reserve(static_cast<size_t>(size));
    for (;;) {
      uint32_t got = 0;
      if (HostRead(opened.handle, buffer, sizeof buffer, &got) != HOST_OK) {
        HostClose(opened.handle);
        *unknown = true;
        return std::nullopt;
      }
      if (got == 0) break;
      if (bytes.size() + got > kLargestCompared) {
        HostClose(opened.handle);
        *unknown = true;
        return std::nullopt;
      }
      bytes.append(buffer, got);
    }
  } catch (const std::bad_alloc&) {
    HostClose(opened.handle);
    *unknown = true;
    return std::nullopt;
  }
  HostClose(opened.handle);
  return bytes;
}

// What a failure leaves of the profile, as the end of its line: nothing is rolled back.
std::string ProfileNote() {
  Diagnostics& d = State();
  if (!d.noted) return "";
  if (d.beforeUnknown) return "";
  const std::optional<std::string> now = ReadWhole(d.profile.c_str());
  if (!d.before) {
    return now ? "; the new profile " + d.profile +
                     " stays behind with what was written before this point"
               : "";
  }
  if (!now) return "";
  return *now == *d.before ? "; the profile is unchanged"
                           : "; the profile keeps the changes made before this point";
}

// The line of a failure whose call site gave no reason of its own.
std::string DefaultReason(int message) {
  switch (message) {
    case MSG_INI_ERROR:
      return "error in the profile";
    case MSG_RC_ERROR:
      return "error in the RC script";
    case MSG_UPDATE_ERROR:
      return "error in the update script";
    case MSG_NO_MEMORY:
      return "not enough memory";
    default:
      return "failed";
  }
}

}  // namespace

std::string ScriptPlace(const char* path, uint32_t line, uint32_t column) {
  return std::string(path) + ":" + std::to_string(line) + ":" + std::to_string(column);
}

int Fail(int message, const std::string& reason) {
  return FailAt(message, "", reason);
}

int FailAt(int message, const std::string& place, const std::string& reason) {
  Diagnostics& d = State();
  d.place = place;
  d.reason = reason;
  return message;
}

void Warn(WarningKind kind, const std::string& place, const std::string& text) {
  Diagnostics& d = State();
  const int k = static_cast<int>(kind);
  if (d.printed[k] < WARNING_LIMIT) {
    ++d.printed[k];
    d.warnings.push_back({place, text});
  } else {
    ++d.held[k];
  }
}

void NoteProfileBefore(const char* path) {
  Diagnostics& d = State();
  d.profile = path;
  d.noted = true;
  d.before = ReadWhole(path, &d.beforeUnknown);
}

const char* ProfilePathOfRun() {
  const Diagnostics& d = State();
  return d.noted ? d.profile.c_str() : "the profile";
}

void ResetDiagnostics() {
  State() = Diagnostics();
}

ProfgenResult EndRun(int message) {
  Diagnostics& d = State();
  ProfgenResult run;
  run.message = message;
  run.warnings = d.warnings;
  for (int k = 0; k < static_cast<int>(WarningKind::kCount); ++k) {
    if (d.held[k] != 0) run.held.push_back({d.held[k], kKindNames[k]});
  }
  if (message != MSG_SUCCESS) {
    run.failurePlace = d.place;
    run.failure = d.reason.empty() ? DefaultReason(message) : d.reason;
    run.profileNote = ProfileNote();
  }
  return run;
}

}  // namespace profkit
