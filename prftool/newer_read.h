// Reading a profile of the newer record-tagged format as prftool's readers read a classic
// one: converted in memory by prfdown's own converter (prfdown/convert.h), the file itself
// never written. dump, get, list, diff and export look at such a file this way; the edits
// still refuse it (prfdown converts the file).
#pragma once

#include <string>
#include <string_view>

#include "prftool/commands/tool_io.h"

namespace profkit {

// The classic image of newer (which starts with the newer magic), as prfdown would write
// it. Fails, with a one-line reason ("damaged newer-format file: record at 4 runs past the
// end"), for a file the converter refuses.
bool ConvertNewerInMemory(std::string_view newer, std::string* classic, std::string* reason);

// What a reader says once on standard error when it read a newer-format file.
std::string NewerReadNotice();

// A newer-format file's bytes replaced by their classic image, with the notice on io.err
// naming the input (path as InputName gives it); any other bytes are left as they are. On
// failure reports the reason and returns false.
bool ReadNewerAsClassic(const std::string& path, const ToolIo& io, std::string* bytes);

}  // namespace profkit
