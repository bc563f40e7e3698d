// The one error type of the profkit library. Every function that fails throws a
// profkit::Error; nothing else is thrown but std::bad_alloc.
//
// code() is the profile engine's error code when the engine refused or failed (for example
// 4354 no space, 4866 a read of the file failed, 5384 a write failed), and 0 when the
// failure was found before the engine was asked or is not the engine's (no such file, a
// name too long, a damaged file, a profile opened for reading only). kind() says what sort of
// failure it is, for a caller that decides what to do without reading words; path() names the
// file, "" when the failure is not about one ("profile is not open"). what() says it in
// words, one line, naming the file.
#pragma once

#include <stdexcept>
#include <string>

namespace profkit {

enum class ErrorKind {
  kNotFound,         // the file, application or key is not there
  kInUse,            // another program (or another thread's transaction) holds it
  kDamaged,          // the file is not a sound profile, or an edit left it so
  kNewerFormat,      // the file is in the newer record-tagged format
  kInvalidArgument,  // refused before anything was tried: a name too long, a read-only open
  kNoMemory,
  kEngine,  // the profile engine refused or failed: code() says which
  kHost,    // the system refused or failed a file operation
  kOther,
};

class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& words);
  Error(ErrorKind kind, int code, const std::string& path, const std::string& words);
  int code() const noexcept { return code_; }
  ErrorKind kind() const noexcept { return kind_; }
  const std::string& path() const noexcept { return path_; }

 private:
  int code_;
  ErrorKind kind_ = ErrorKind::kOther;
  std::string path_;
};

}  // namespace profkit
