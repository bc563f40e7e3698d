/*
 * Gives callers one way to read a profile, whether its bytes are held whole in memory, mapped, or
 * read through a window of blocks. OpenSource picks the backing and must succeed before WalkSource
 * visits the contents; ReportWalk then turns a failed walk into a message. A mapped file can
 * shrink while in use, so FlushSource and ReportWalk ask SourceCutShort before they rely on what
 * came from it.
 */
#include "prftool/commands/read_source.h"

#include <ostream>

#include "prftool/newer_read.h"
#include "prftool/views/dump_format.h"

namespace profkit {

namespace {

// Reads path ("-": standard input) whole; on failure reports it and returns false.
bool LoadFile(const std::string& path, const ToolIo& io, FileBytes* file) {
  *file = ReadProfileInput(path, *io.in, JournalMode::kRecover);
  if (file->error != HOST_OK) {
    ReportError(io, InputName(path), file->reason);
    return false;
  }
  return ReadNewerAsClassic(path, io, &file->bytes);
}

}  // namespace

void ReportDamage(const ToolIo& io, const std::string& path, const Status& walk) {
  ReportError(io, InputName(path),
              "not a readable profile: " + walk.message + " (offset " + std::to_string(walk.offset) +
                  "; prftool check says more)");
}

const char* const kCutShortReason = "read failed: the file is shorter than when it was opened";

// Empty for a windowed source, whose bytes are reached through its blocks, so an empty view does
// not prove an empty file. The view borrows from source and must not outlive its mapping or whole
// bytes.
std::string_view SourceBytes(const ReadSource& source) {
  if (source.map.bytes != nullptr) {
    return std::string_view(source.map.bytes, static_cast<size_t>(source.map.size));
  }
  return source.windowed ? std::string_view() : std::string_view(source.whole.bytes);
}

bool SourceCutShort(const ReadSource& source) {
  return HostMapCutShort(source.map);
}

// The check comes before the write, so text built from a cut-short mapping stays in out unprinted,
// and false tells the caller.
bool FlushSource(const ToolIo& io, const ReadSource& source, std::string* out, bool always) {
  if (SourceCutShort(source)) return false;
  Flush(io, out, always);
  return true;
}

// Less than kOutputPiece stays in out for a later call, so the last call needs always set or the
// tail is not written.
void Flush(const ToolIo& io, std::string* out, bool always) {
  if (always || out->size() >= kOutputPiece) {
    io.out->write(out->data(), static_cast<std::streamsize>(out->size()));
    out->clear();
  }
}

bool OpenSource(const std::string& path, const ToolIo& io, HostMapUse use, ReadSource* source) {
  // Standard input, and a file a journal waits beside, are read whole.
  if (path == "-" || FileExists(JournalPathFor(path).c_str())) {
    return LoadFile(path, io, &source->whole);
  }
  source->windowed = true;
  FileBlocks& blocks = source->blocks;
  OpenFileBlocks(path.c_str(), &blocks);
  // Mapped when it can be; a file that cannot be is read through the window.
  if (blocks.error == HOST_OK && blocks.size != 0 &&
      HostMapFile(blocks.handle, blocks.size, use, &source->map) == HOST_OK) {
    // Cleared only once the mapping has succeeded; an empty file is not mapped and stays windowed.
    source->windowed = false;
  }
  const std::string_view mapped = SourceBytes(*source);
  if (blocks.error == HOST_OK && blocks.size >= 4 &&
      (!source->windowed || LoadFileBlocks(&blocks, 0, 4))) {
    const std::string_view head =
        source->windowed ? std::string_view(FileBlocksAt(blocks, 0), 4) : mapped.substr(0, 4);
    if (!NewerFormatReason(head).empty()) {
      if (SourceCutShort(*source)) {
        ReportError(io, InputName(path), kCutShortReason);
        return false;
      }
      // A newer-format file is read whole and converted in memory.
      HostUnmapFile(&source->map);
      // SourceBytes looks at the mapping first and then at windowed, so both must be cleared
      // before it can reach the converted bytes in whole.
      source->windowed = false;
      return LoadFile(path, io, &source->whole);
    }
  }
  if (blocks.error != HOST_OK) {
    ReportError(io, InputName(path), blocks.reason);
    return false;
  }
  return true;
}

Status WalkSource(ReadSource* source, const ProfileVisitor& visitor) {
  return source->windowed ? WalkProfile(&source->blocks, visitor, &source->scratch)
                          : WalkProfile(SourceBytes(*source), visitor, &source->scratch);
}

void ReportWalk(const ToolIo& io, const std::string& path, const ReadSource& source,
                const Status& walk) {
  // The order counts: a file that shrank or could not be read can also make the walk fail, and
  // would otherwise be reported as damaged.
  if (SourceCutShort(source)) {
    ReportError(io, InputName(path), kCutShortReason);
  } else if (source.windowed && source.blocks.error != HOST_OK) {
    ReportError(io, InputName(path), source.blocks.reason);
  } else {
    ReportDamage(io, path, walk);
  }
}

}  // namespace profkit
