/*
 * Guards the way from an input to usable bytes for the commands. UsableOrReport refuses the newer
 * format, while ReadContentsOrReport has ReadNewerAsClassic convert it and then walks the chains.
 * ReadTextInputOrReport does the same service for plain text from a file or standard input.
 */
#include "prftool/read_contents.h"

#include <exception>
#include <istream>
#include <iterator>

#include "access/file_bytes.h"
#include "access/profile_walk.h"
#include "prftool/commands/commands.h"
#include "prftool/newer_read.h"

namespace profkit {

bool UsableOrReport(const FileBytes& file, const std::string& name, const ToolIo& io) {
  if (file.error != HOST_OK) {
    ReportError(io, name, file.reason);
    return false;
  }
  if (const std::string newer = NewerFormatReason(file.bytes); !newer.empty()) {
    ReportError(io, name, newer);
    return false;
  }
  return true;
}

bool ReadContentsOrReport(const std::string& path, const ToolIo& io, ProfileContents* contents,
                          std::string* bytes, bool* newer) {
  FileBytes file = ReadProfileInput(path, *io.in, JournalMode::kRecover);
  const std::string name = InputName(path);
  if (file.error != HOST_OK) {
    ReportError(io, name, file.reason);
    return false;
  }
  // Has to come before ReadNewerAsClassic, which gets file.bytes to change; afterwards the
  // original format could no longer be told from them. If the read itself failed, *newer is left
  // untouched.
  if (newer != nullptr) *newer = !NewerFormatReason(file.bytes).empty();
  if (!ReadNewerAsClassic(path, io, &file.bytes)) return false;
  const Status walk = ReadProfileContents(file.bytes, contents);
  if (!walk.ok()) {
    ReportError(io, name,
                "not a readable profile: " + walk.message + " (offset " +
                    std::to_string(walk.offset) + "; prftool check says more)");
    return false;
  }
  // Reached only after a good walk, so on failure the caller's string keeps its old content.
  if (bytes != nullptr) *bytes = file.bytes;
  return true;
}

bool ReadTextInputOrReport(const CommandArgs& args, const ToolIo& io,
                           FileBytes (*read)(const char* path), std::string* text,
                           std::string* source) {
  // The size test comes first, so positional[1] is read only when it exists.
  if (args.positional.size() == 2 && args.positional[1] != "-") {
    *source = args.positional[1];
    const FileBytes file = read(source->c_str());
    if (file.error != HOST_OK) {
      ReportError(io, *source, file.reason);
      return false;
    }
    *text = file.bytes;
    return true;
  }
  *source = "standard input";
  bool failed = false;
  try {
    // These iterators read the stream's buffer directly, so an exception thrown there arrives
    // here.
    text->assign(std::istreambuf_iterator<char>(*io.in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    failed = true;
  }
  if (failed || io.in->bad()) {
    ReportError(io, *source, "read failed");
    return false;
  }
  return true;
}

}  // namespace profkit
