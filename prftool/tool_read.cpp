// The read-only subcommands: dump and get. Both read the whole file and walk its chains
// (profile_walk.h); neither opens the file for writing nor creates it.
#include <ostream>

#include "prftool/dump_format.h"
#include "prftool/edit_op.h"
#include "prftool/file_bytes.h"
#include "prftool/profile_walk.h"
#include "prftool/text_escape.h"
#include "prftool/tool_commands.h"

namespace {

// Reads and walks path; on failure reports it and returns false.
bool LoadContents(const std::string& path, const ToolIo& io, ProfileContents* contents) {
  const FileBytes file = ReadProfileInput(path, *io.in, JournalMode::kRecover);
  const std::string name = InputName(path);
  if (file.error != HOST_OK) {
    ReportError(io, name, file.reason);
    return false;
  }
  if (const std::string newer = NewerFormatReason(file.bytes); !newer.empty()) {
    ReportError(io, name, newer);
    return false;
  }
  const WalkResult walk = ReadProfileContents(file.bytes, contents);
  if (!walk.ok) {
    ReportError(io, name,
                "not a readable profile: " + walk.reason + " (offset " +
                    std::to_string(walk.offset) + "; prftool check says more)");
    return false;
  }
  return true;
}

}  // namespace

int RunDump(const CommandArgs& args, const ToolIo& io) {
  ProfileContents contents;
  if (!LoadContents(args.positional[0], io, &contents)) return kExitTrouble;
  *io.out << (args.json ? FormatDumpJson(contents) : FormatDumpText(contents));
  return kExitOk;
}

int RunGet(const CommandArgs& args, const ToolIo& io) {
  const std::string& path = args.positional[0];
  EditOp op;  // only for the name limits shared with the edits
  op.kind = EditKind::kDeleteKey;
  op.app = args.positional[1];
  op.key = args.positional[2];
  if (const std::string reason = CheckEditOp(op); !reason.empty()) {
    ReportError(io, "get", reason);
    return kExitTrouble;
  }
  ProfileContents contents;
  if (!LoadContents(path, io, &contents)) return kExitTrouble;
  std::string value;
  if (!FindValue(contents, op.app, op.key, &value)) {
    ReportError(io, InputName(path),
                "no key \"" + CEscape(op.key, {.quote = true}) + "\" in application \"" +
                    CEscape(op.app, {.quote = true}) + "\"");
    return kExitFailed;
  }
  if (args.hex) {
    *io.out << HexEncode(value) << '\n';
  } else {
    // A text value, one whose only NUL is its last byte, is shown without that NUL;
    // other bytes as they are.
    if (!value.empty() && value.find('\0') == value.size() - 1) value.pop_back();
    *io.out << value;
    // On a terminal the prompt should not follow on the value's last line; to a pipe or a
    // file the bytes go as they are.
    if (io.outIsTerminal && (value.empty() || value.back() != '\n')) *io.out << '\n';
  }
  return kExitOk;
}
