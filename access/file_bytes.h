// Reading a whole file into memory for prftool's read-only commands (dump, get, check).
//
// The file is opened read-only without deny-write, so a file another program holds open
// for writing can still be looked at. Files larger than kMaxFileBytes are refused: profile
// offsets are 32-bit, and prftool keeps the whole file in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "common/status.h"
#include "host/host_error.h"
#include "host/host_journal.h"

namespace profkit {

constexpr uint64_t kMaxFileBytes = 0xFFFFFFFFull;

// What ReadProfileBytes found of the rollback journal beside a profile (host_journal.h).
struct JournalNote {
  JournalState state = JournalState::kNone;
  bool recovered = false;  // a valid journal was rolled back into the file by this read
  bool removed = false;    // an incomplete or foreign journal was removed
  uint32_t ranges = 0;     // of a valid journal
  uint64_t bytes = 0;
  uint32_t originalLength = 0;
};

struct FileBytes {
  HostError error = HOST_OK;  // HOST_OK, or the host's code for what failed
  std::string reason;         // one line, when error is not HOST_OK
  std::string bytes;
  JournalNote journal;
};

// A failed read as a Status for path: its kind (not found, in use, the host's), the host's code
// and the reason. REQUIRES: file.error is not HOST_OK.
Status ReadFailure(const FileBytes& file, const std::string& path);

// A path that names a pipe, a device or a socket is refused (HOST_ACCESS_DENIED, "not a
// regular file") before it is opened: it holds no profile, and opening or reading it could
// block for ever.
FileBytes ReadFileBytes(const char* path);

// Reads path to its end, whatever it is: a regular file, a pipe (`<(...)`, /dev/stdin) or
// a device, for input that is a stream of text rather than a profile. Only a directory is
// refused. The size is not taken from the file, so a stream is read until it ends.
FileBytes ReadStreamBytes(const char* path);

// Reads path as ReadStreamBytes does, but hands the bytes to take piece by piece as they
// arrive instead of keeping them, and stops as soon as take returns false (the rest is
// never read, so an endless device ends there). The result holds no bytes; its error and
// reason say why the read failed, if it did.
FileBytes ReadStreamPieces(const char* path, const std::function<bool(std::string_view)>& take);

// Reads a profile file the way the engine will see it after recovery. A valid journal
// beside it (an edit cut short by a crash) is rolled back into the file first when the
// file's write lock can be had (kRecover), and laid over the bytes read otherwise, or
// always with kView (which never writes). kRecover also removes an incomplete or foreign
// journal when it can take the lock. bytes then hold the file as recovery leaves it.
enum class JournalMode { kRecover, kView };
FileBytes ReadProfileBytes(const char* path, JournalMode mode);

// The profile a read-only command works on: the file at path as ReadProfileBytes reads it
// with mode, or for the path "-" all of in (standard input), which may be a pipe and has
// no journal beside it. The same size limit holds for both.
FileBytes ReadProfileInput(const std::string& path, std::istream& in, JournalMode mode);

// How a profile input is named in a diagnostic: the path, or "standard input" for "-".
std::string InputName(const std::string& path);

// The reason to give for a file in the newer record-tagged format (it starts with the
// magic 0xAABBCCDD, bytes DD CC BB AA), which prftool does not read or edit; "" for any
// other file.
std::string NewerFormatReason(std::string_view bytes);

// True when the path names an existing file (not a directory).
bool FileExists(const char* path);

}  // namespace profkit
