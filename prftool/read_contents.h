// Reading a profile's contents for the commands that compare or copy them (export, diff,
// list): the file read as recovery leaves it, or standard input for the path "-"
// (file_bytes.h, ReadProfileInput with JournalMode::kRecover), the newer format converted
// in memory, the chains walked (profile_walk.h). The file is never created and never written apart
// from a journal's recovery. And the text input of the commands that take one (apply, load).
#pragma once

#include <string>

#include "access/file_bytes.h"
#include "access/profile_contents.h"
#include "prftool/commands/commands.h"
#include "prftool/commands/tool_io.h"

namespace profkit {

// On failure reports "prftool: NAME: reason" on io.err (NAME as InputName gives it) and
// returns false. bytes, when not
// null, receives the file's bytes as recovery leaves them.
// The checks every reader of a profile makes after reading it: the read succeeded and the
// file is not in the newer format. On failure reports "prftool: NAME: reason" and returns
// false.
bool UsableOrReport(const FileBytes& file, const std::string& name, const ToolIo& io);

// A file in the newer format is read as prfdown would convert it, in memory, with one line
// on io.err saying so (commands/read_source.h); *newer, when given, tells whether it was.
bool ReadContentsOrReport(const std::string& path, const ToolIo& io, ProfileContents* contents,
                          std::string* bytes = nullptr, bool* newer = nullptr);

// The text input of apply and load: the file their second argument names, read with read
// (ReadStreamBytes or ReadFileBytes, file_bytes.h), or standard input when that argument is
// absent or "-". *source receives the name messages give it (the path or "standard input").
// On failure reports "prftool: SOURCE: reason" and returns false; standard input whose read
// fails (a directory, say), whether the stream throws or only goes bad, is "read failed".
bool ReadTextInputOrReport(const CommandArgs& args, const ToolIo& io,
                           FileBytes (*read)(const char* path), std::string* text,
                           std::string* source);

}  // namespace profkit
