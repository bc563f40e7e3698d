// The one error type of the profkit library. Every function that fails throws a
// profkit::Error; nothing else is thrown but std::bad_alloc.
//
// code() is the profile engine's error code when the engine refused or failed (for example
// 4354 no space, 4866 a read of the file failed, 5384 a write failed), and 0 when the
// failure was found before the engine was asked or is not the engine's (no such file, a
// name too long, a damaged file, a profile opened for reading only). what() says it in
// words, one line, naming the file.
#pragma once

#include <stdexcept>
#include <string>

namespace profkit {

class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& words);
  int code() const noexcept { return code_; }

 private:
  int code_;
};

}  // namespace profkit
