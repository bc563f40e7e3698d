// Whether an open profile holds an application, asked of the engine's own records rather
// than of its name lists: those lists and their sizes are bounded by 16 bits, while a
// profile may hold more application names than that. For inspection and editing tools.
//
// ProfileHasApp(handle, app, found) walks the application chain of the open profile as the
// engine's writes and deletes do (the same name matching, so a name found here is the one
// a delete of app removes) and sets *found. Returns false, with *found false, when the
// handle names no open profile, app is null, or the chain cannot be walked (a failed read,
// a broken link). Takes the service lock; changes nothing.
#pragma once

#include <cstdint>

namespace profkit {

bool ProfileHasApp(uint32_t handle, const char* app, bool* found);

}  // namespace profkit
