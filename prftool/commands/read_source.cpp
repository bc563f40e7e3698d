#include "prftool/commands/read_source.h"

#include <ostream>

#include "prftool/views/dump_format.h"

namespace {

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

}  // namespace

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

void ReportWalk(const ToolIo& io, const std::string& path, const ReadSource& source,
                const WalkResult& walk) {
  if (source.windowed && source.blocks.error != HOST_OK) {
    ReportError(io, InputName(path), source.blocks.reason);
  } else {
    ReportDamage(io, path, walk);
  }
}
