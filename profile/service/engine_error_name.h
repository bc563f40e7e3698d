// The profile engine's error codes in words: the one table every program uses when it tells
// a user why a request failed, so that one failure reads the same from every tool. The
// codes are those of profile/store/prf_errors.h; which code a failed request left is
// FailedRequestCode (error_hook.h).
#pragma once

#include <cstdint>
#include <string>

namespace profkit {

// A short lower-case text for an engine error code (PRF_* and PRF_PL_*): "not enough free
// space on the file system", "no such application or key", ...; nullptr for PRF_OK and for
// a code without a text of its own. The text lives as long as the program.
const char* EngineErrorText(uint16_t code);

// EngineErrorText, or "error N" for a code without a text.
std::string EngineErrorName(uint16_t code);

}  // namespace profkit
