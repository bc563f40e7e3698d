// The read-only subcommands: dump and get. Neither opens the file for writing nor creates
// it.
//
// dump walks the chains twice: once to check every link and name (profile_walk.h), so that
// a damaged file gives its error and no output at all, then to write each record as it is
// reached, in pieces, without building the contents first. get reads and follows only the
// path to its key (file_blocks.h); damage elsewhere does not stop it. Both read FILE "-"
// (standard input) whole, and see a file with a rollback journal beside it as its recovery
// leaves it (file_bytes.h).
#include <functional>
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

// Reads path ("-": standard input) whole; on failure reports it and returns false.
bool LoadFile(const std::string& path, const ToolIo& io, FileBytes* file) {
  *file = ReadProfileInput(path, *io.in, JournalMode::kRecover);
  if (file->error != HOST_OK) {
    ReportError(io, InputName(path), file->reason);
    return false;
  }
  if (const std::string newer = NewerFormatReason(file->bytes); !newer.empty()) {
    ReportError(io, InputName(path), newer);
    return false;
  }
  return true;
}

void ReportDamage(const ToolIo& io, const std::string& path, const WalkResult& walk) {
  ReportError(io, InputName(path),
              "not a readable profile: " + walk.reason + " (offset " + std::to_string(walk.offset) +
                  "; prftool check says more)");
}

void Flush(const ToolIo& io, std::string* out, bool always) {
  if (always || out->size() >= kOutputPiece) {
    io.out->write(out->data(), static_cast<std::streamsize>(out->size()));
    out->clear();
  }
}

// The file read through a window as the walks go (file_blocks.h), or, when a rollback
// journal waits beside it, read whole as its recovery leaves it. On failure reports it and
// returns false.
struct ReadSource {
  FileBlocks blocks;
  FileBytes whole;
  bool windowed = false;
};

bool OpenSource(const std::string& path, const ToolIo& io, ReadSource* source) {
  // Standard input, and a file a journal waits beside, are read whole.
  if (path == "-" || FileExists(JournalPathFor(path).c_str())) {
    return LoadFile(path, io, &source->whole);
  }
  source->windowed = true;
  FileBlocks& blocks = source->blocks;
  OpenFileBlocks(path.c_str(), &blocks);
  if (blocks.error == HOST_OK && blocks.size >= 4 && LoadFileBlocks(&blocks, 0, 4)) {
    if (const std::string newer = NewerFormatReason(std::string_view(FileBlocksAt(blocks, 0), 4));
        !newer.empty()) {
      ReportError(io, InputName(path), newer);
      return false;
    }
  }
  if (blocks.error != HOST_OK) {
    ReportError(io, InputName(path), blocks.reason);
    return false;
  }
  return true;
}

WalkResult WalkSource(ReadSource* source, const ProfileVisitor& visitor) {
  return source->windowed ? WalkProfile(&source->blocks, visitor)
                          : WalkProfile(source->whole.bytes, visitor);
}

// A failed walk: a read that failed, or damage.
void ReportWalk(const ToolIo& io, const std::string& path, const ReadSource& source,
                const WalkResult& walk) {
  if (source.windowed && source.blocks.error != HOST_OK) {
    ReportError(io, InputName(path), source.blocks.reason);
  } else {
    ReportDamage(io, path, walk);
  }
}

}  // namespace

int RunDump(const CommandArgs& args, const ToolIo& io) {
  const std::string& path = args.positional[0];
  // dump FILE APP [KEY]: only the first application of that name (and in it the first key
  // of that name), as the engine finds them, in the same form.
  const bool narrow = args.positional.size() > 1;
  const bool oneKey = args.positional.size() > 2;
  const std::string_view wantApp = narrow ? args.positional[1] : std::string_view();
  const std::string_view wantKey = oneKey ? args.positional[2] : std::string_view();
  ReadSource source;
  if (!OpenSource(path, io, &source)) return kExitTrouble;
  WalkResult walk = WalkSource(&source, ProfileVisitor{});
  if (!walk.ok) {
    ReportWalk(io, path, source, walk);
    return kExitTrouble;
  }
  ProfileVisitor visitor;
  DumpJson dump;
  std::string out;
  std::string* pending = &out;
  // What is printed goes out in pieces, except for a narrower dump, which may still turn
  // out to find nothing: that one goes out whole at the end, or not at all.
  const auto flush = [&] { Flush(io, pending, false); };
  const auto flushSoon = narrow ? std::function<void()>([] {}) : std::function<void()>(flush);
  std::function<void(std::string_view)> putApp;
  std::function<void(std::string_view, std::string_view)> putKey;
  if (args.json) {
    BeginDumpJson(&dump);
    pending = &dump.w.out;
    putApp = [&](std::string_view name) { DumpJsonApp(&dump, name); };
    putKey = [&](std::string_view name, std::string_view value) {
      DumpJsonKey(&dump, name, value);
    };
  } else {
    out.reserve(kOutputPiece + 4096);
    putApp = [&](std::string_view name) { AppendDumpTextApp(&out, name); };
    putKey = [&](std::string_view name, std::string_view value) {
      AppendDumpTextKey(&out, name, value);
    };
  }
  enum class AppState { kBefore, kInside, kAfter };
  AppState state = narrow ? AppState::kBefore : AppState::kInside;
  bool keyFound = false;
  visitor.app = [&](std::string_view name) {
    if (!narrow) {
      putApp(name);
      flushSoon();
    } else if (state == AppState::kBefore && name == wantApp) {
      state = AppState::kInside;
      if (!oneKey) putApp(name);
    } else if (state == AppState::kInside) {
      state = AppState::kAfter;
    }
  };
  visitor.key = [&](std::string_view name, std::string_view value) {
    if (state != AppState::kInside) return;
    if (oneKey) {
      if (keyFound || name != wantKey) return;
      keyFound = true;
      putApp(wantApp);
    }
    putKey(name, value);
    flushSoon();
  };
  walk = WalkSource(&source, visitor);
  // The bytes were checked a moment ago; only a read can fail now, and some output is out.
  if (!walk.ok) {
    if (!narrow) Flush(io, pending, true);
    ReportWalk(io, path, source, walk);
    return kExitTrouble;
  }
  if (narrow && state == AppState::kBefore) {
    ReportError(io, InputName(path), "no application " + CQuoted(wantApp));
    return kExitFailed;
  }
  if (oneKey && !keyFound) {
    ReportError(io, InputName(path),
                "no key " + CQuoted(wantKey) + " in application " + CQuoted(wantApp));
    return kExitFailed;
  }
  if (args.json) EndDumpJson(&dump);
  Flush(io, pending, true);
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
  // Only where the path goes is read, unless a rollback journal waits beside the file.
  ReadSource source;
  if (!OpenSource(path, io, &source)) return kExitTrouble;
  const ValueLookup lookup = source.windowed ? LookUpValue(&source.blocks, op.app, op.key)
                                             : LookUpValue(source.whole.bytes, op.app, op.key);
  if (lookup.readFailed) {
    ReportError(io, InputName(path), lookup.path.reason);
    return kExitTrouble;
  }
  if (!lookup.path.ok) {
    ReportDamage(io, path, lookup.path);
    return kExitTrouble;
  }
  // The way to the key is sound, but a record passed on it is not: say so, and go on.
  if (!lookup.passedOver.ok) {
    ReportError(io, InputName(path),
                "the file has problems: " + lookup.passedOver.reason + " (offset " +
                    std::to_string(lookup.passedOver.offset) + "; prftool check says more)");
  }
  if (!lookup.found) {
    ReportError(io, InputName(path),
                "no key " + CQuoted(op.key) + " in application " + CQuoted(op.app));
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
    // On a terminal the prompt should not follow on the value's last line; to a pipe or a
    // file the bytes go as they are.
    if (io.outIsTerminal && (value.empty() || value.back() != '\n')) *io.out << '\n';
  }
  return kExitOk;
}
