// prftool get FILE APP KEY [--hex]: one value to standard output. Only the path to the key
// is read (file_blocks.h): damage elsewhere does not stop get. It reads FILE as
// read_source.h says and never writes it.
#include <ostream>

#include "access/edit_op.h"
#include "access/text_escape.h"
#include "prftool/commands/commands.h"
#include "prftool/commands/read_source.h"
#include "prftool/commands/typed_args.h"
#include "prftool/text_encoding.h"

namespace profkit {

int RunGet(const CommandArgs& args, const ToolIo& io) {
  const std::string& path = args.positional[0];
  EditOp op;  // only for the name limits shared with the edits
  op.kind = EditKind::kDeleteKey;
  if (!TypedBytes(args, io, "get", "APP", args.positional[1], TypedKind::kName, &op.app) ||
      !TypedBytes(args, io, "get", "KEY", args.positional[2], TypedKind::kName, &op.key)) {
    return kExitTrouble;
  }
  if (const std::string reason = CheckEditOp(op); !reason.empty()) {
    ReportError(io, "get", reason);
    return kExitTrouble;
  }
  // Only where the path goes is touched, unless a rollback journal waits beside the file.
  ReadSource source;
  if (!OpenSource(path, io, HostMapUse::kPath, &source)) return kExitTrouble;
  const ValueLookup lookup = source.windowed ? LookUpValue(&source.blocks, op.app, op.key)
                                             : LookUpValue(SourceBytes(source), op.app, op.key);
  // A mapped value is copied before anything is said of it, so that a file cut short under
  // the mapping is known before any of its bytes go out.
  const std::string held = source.map.bytes != nullptr ? std::string(lookup.value) : std::string();
  if (SourceCutShort(source)) {
    ReportError(io, InputName(path), kCutShortReason);
    return kExitTrouble;
  }
  if (lookup.readFailed) {
    ReportError(io, InputName(path), lookup.path.message);
    return kExitTrouble;
  }
  if (!lookup.path.ok()) {
    ReportDamage(io, path, lookup.path);
    return kExitTrouble;
  }
  // The way to the key is sound, but a record passed on it is not: say so, and go on.
  if (!lookup.passedOver.ok()) {
    ReportError(io, InputName(path),
                "the file has problems: " + lookup.passedOver.message + " (offset " +
                    std::to_string(lookup.passedOver.offset) + "; prftool check says more)");
  }
  if (!lookup.found) {
    ReportError(io, InputName(path),
                lookup.appFound ? "no key " + QuotedName(args, op.key) + " in application " +
                                      QuotedName(args, op.app)
                                : "no application " + QuotedName(args, op.app));
    return kExitFailed;
  }
  std::string_view value = source.map.bytes != nullptr ? std::string_view(held) : lookup.value;
  if (args.hex) {
    *io.out << HexEncode(value) << '\n';
  } else {
    // A text value, one whose only NUL is its last byte, is shown without that NUL;
    // other bytes as they are.
    if (!value.empty() && value.find('\0') == value.size() - 1) value.remove_suffix(1);
    // With --encoding, the characters of the code page as UTF-8 (a byte it does not map as
    // \xHH); --hex gives the exact bytes.
    std::string shown;
    if (args.codePage != 0) {
      shown = ShowRawInCodePage(value, args.codePage);
      value = shown;
    }
    io.out->write(value.data(), static_cast<std::streamsize>(value.size()));
    // On a terminal the prompt should not follow on the value's last line; to a pipe or a
    // file the bytes go as they are.
    if (io.outIsTerminal && (value.empty() || value.back() != '\n')) *io.out << '\n';
  }
  return kExitOk;
}

}  // namespace profkit
