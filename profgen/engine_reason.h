// The reason, in words, why a request of PROFGEN's profile engine failed: the engine hands
// back only plain results and announces its error codes through the error hook
// (profile/service/error_hook.h), whose record PROFGEN reads after a failed phase. The
// codes are named (EngineErrorName, profile/service/engine_error_name.h), never shown as
// numbers.
#pragma once

#include <cstdint>
#include <string>

namespace profkit {

// Forgets what the error hook recorded and clears the status word, so that the next
// EngineReason speaks of what comes after this call. Neither changes a result.
void ClearEngineReason();

// The reason of the first error the engine announced since ClearEngineReason (else the
// code the last profile request left in the status word), in words;
// when that error is a failed open or write of the file, also what the host says about
// writing the file at profilePath ("a write to the file failed: permission denied"). ""
// when the engine announced nothing.
std::string EngineReason(const char* profilePath);

}  // namespace profkit
