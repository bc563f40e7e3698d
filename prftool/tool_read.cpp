// The read-only subcommands: dump and get. Neither opens the file for writing nor creates
// it.
//
// dump walks the chains twice: once to check every link and name (profile_walk.h), so that
// a damaged file gives its error and no output at all, then to write each record as it is
// reached, in pieces, without building the contents first. get reads and follows only the
// path to its key (file_blocks.h); damage elsewhere does not stop it. Both see a file with
// a rollback journal beside it as its recovery leaves it (file_bytes.h).
#include <ostream>

#include "prftool/dump_format.h"
#include "prftool/edit_op.h"
#include "prftool/file_blocks.h"
#include "prftool/file_bytes.h"
#include "prftool/profile_walk.h"
#include "prftool/text_escape.h"
#include "prftool/tool_commands.h"

namespace {

// Output is handed to the stream in pieces of about this size.
constexpr size_t kOutputPiece = 64 * 1024;

// Reads path; on failure reports it and returns false.
bool LoadFile(const std::string& path, const ToolIo& io, FileBytes* file) {
  *file = ReadProfileBytes(path.c_str(), JournalMode::kRecover);
  if (file->error != HOST_OK) {
    ReportError(io, path, file->reason);
    return false;
  }
  if (const std::string newer = NewerFormatReason(file->bytes); !newer.empty()) {
    ReportError(io, path, newer);
    return false;
  }
  return true;
}

void ReportDamage(const ToolIo& io, const std::string& path, const WalkResult& walk) {
  ReportError(io, path,
              "not a readable profile: " + walk.reason + " (offset " + std::to_string(walk.offset) +
                  "; prftool check says more)");
}

void Flush(const ToolIo& io, std::string* out, bool always) {
  if (always || out->size() >= kOutputPiece) {
    io.out->write(out->data(), static_cast<std::streamsize>(out->size()));
    out->clear();
  }
}

}  // namespace

int RunDump(const CommandArgs& args, const ToolIo& io) {
  const std::string& path = args.positional[0];
  FileBytes file;
  if (!LoadFile(path, io, &file)) return kExitTrouble;
  const WalkResult walk = WalkProfile(file.bytes, ProfileVisitor{});
  if (!walk.ok) {
    ReportDamage(io, path, walk);
    return kExitTrouble;
  }
  ProfileVisitor visitor;
  if (args.json) {
    DumpJson dump;
    BeginDumpJson(&dump);
    visitor.app = [&](std::string_view name) {
      DumpJsonApp(&dump, name);
      Flush(io, &dump.w.out, false);
    };
    visitor.key = [&](std::string_view name, std::string_view value) {
      DumpJsonKey(&dump, name, value);
      Flush(io, &dump.w.out, false);
    };
    WalkProfile(file.bytes, visitor);
    EndDumpJson(&dump);
    Flush(io, &dump.w.out, true);
    return kExitOk;
  }
  std::string out;
  out.reserve(kOutputPiece + 4096);
  visitor.app = [&](std::string_view name) {
    AppendDumpTextApp(&out, name);
    Flush(io, &out, false);
  };
  visitor.key = [&](std::string_view name, std::string_view value) {
    AppendDumpTextKey(&out, name, value);
    Flush(io, &out, false);
  };
  WalkProfile(file.bytes, visitor);
  Flush(io, &out, true);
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
  // Only the blocks the path reaches are read, unless a rollback journal waits beside the
  // file: then the file is read whole as its recovery leaves it, as dump does.
  FileBlocks blocks;
  FileBytes whole;
  ValueLookup lookup;
  if (FileExists(JournalPathFor(path).c_str())) {
    if (!LoadFile(path, io, &whole)) return kExitTrouble;
    lookup = LookUpValue(whole.bytes, op.app, op.key);
  } else {
    OpenFileBlocks(path.c_str(), &blocks);
    if (blocks.error == HOST_OK && blocks.size >= 4 && LoadFileBlocks(&blocks, 0, 4)) {
      if (const std::string newer = NewerFormatReason(std::string_view(FileBlocksAt(blocks, 0), 4));
          !newer.empty()) {
        ReportError(io, path, newer);
        return kExitTrouble;
      }
    }
    if (blocks.error != HOST_OK) {
      ReportError(io, path, blocks.reason);
      return kExitTrouble;
    }
    lookup = LookUpValue(&blocks, op.app, op.key);
  }
  if (lookup.readFailed) {
    ReportError(io, path, lookup.path.reason);
    return kExitTrouble;
  }
  if (!lookup.path.ok) {
    ReportDamage(io, path, lookup.path);
    return kExitTrouble;
  }
  // The way to the key is sound, but a record passed on it is not: say so, and go on.
  if (!lookup.passedOver.ok) {
    ReportError(io, path,
                "the file has problems: " + lookup.passedOver.reason + " (offset " +
                    std::to_string(lookup.passedOver.offset) + "; prftool check says more)");
  }
  if (!lookup.found) {
    ReportError(io, path,
                "no key \"" + CEscape(op.key, {.quote = true}) + "\" in application \"" +
                    CEscape(op.app, {.quote = true}) + "\"");
    return kExitFailed;
  }
  std::string_view value = lookup.value;
  if (args.hex) {
    *io.out << HexEncode(value) << '\n';
  } else {
    // A text value, one whose only NUL is its last byte, is shown without that NUL;
    // other bytes as they are.
    if (!value.empty() && value.find('\0') == value.size() - 1) value.remove_suffix(1);
    io.out->write(value.data(), static_cast<std::streamsize>(value.size()));
  }
  return kExitOk;
}
