// INTERNAL to prftool's commands: how dump and get reach the bytes of FILE. Neither opens
// the file for writing nor creates it. FILE "-" (standard input), and a file a rollback
// journal waits beside, are read whole, as the journal's recovery leaves them
// (file_bytes.h); any other file is mapped (host_file_map.h: get touches only the pages on
// the path to its key, dump has them all read in at once), or, when it cannot be mapped,
// read through a window as the walks go (file_blocks.h), so that get reads only the path to
// its key. A mapped file found cut short under the mapping is a failed read: SourceCutShort
// says so, and nothing read from the mapping may be trusted or printed once it does. A file
// in the newer format is read whole and converted in memory, as prfdown would convert it,
// with one line on io.err saying so. A failure is reported on io.err (one line naming the
// file) and leaves nothing open.
#pragma once

#include <string>
#include <string_view>

#include "access/file_blocks.h"
#include "access/file_bytes.h"
#include "access/profile_walk.h"
#include "host/host_file_map.h"
#include "prftool/commands/commands.h"

namespace profkit {

// Output is handed to the stream in pieces of about this size.
constexpr size_t kOutputPiece = 64 * 1024;

// The file mapped (map.bytes set, blocks open beneath it), read through a window
// (windowed) or whole.
struct ReadSource {
  FileBlocks blocks;
  FileBytes whole;
  HostFileMap map;
  bool windowed = false;
  WalkScratch scratch;  // shared by the walks of the source

  ReadSource() = default;
  ReadSource(const ReadSource&) = delete;
  ReadSource& operator=(const ReadSource&) = delete;
  ~ReadSource() { HostUnmapFile(&map); }
};

// Opens path for reading; on failure reports it and returns false. use says how the
// mapping will be read.
bool OpenSource(const std::string& path, const ToolIo& io, HostMapUse use, ReadSource* source);

// The bytes when the file is mapped or read whole; windowed: none.
std::string_view SourceBytes(const ReadSource& source);
// The mapped file was found shorter than when it was mapped.
bool SourceCutShort(const ReadSource& source);
// The reason given for it, as a window's read gives it.
extern const char* const kCutShortReason;

// Walks the chains of the source, as profile_walk.h walks them.
Status WalkSource(ReadSource* source, const ProfileVisitor& visitor);

// "not a readable profile: REASON (offset N; prftool check says more)".
void ReportDamage(const ToolIo& io, const std::string& path, const Status& walk);

// A failed walk: a read that failed, or damage.
void ReportWalk(const ToolIo& io, const std::string& path, const ReadSource& source,
                const Status& walk);

// Writes out to io.out and empties it when always, or once it holds kOutputPiece bytes.
void Flush(const ToolIo& io, std::string* out, bool always);
// The same, except that nothing goes out once the source is found cut short; false then.
bool FlushSource(const ToolIo& io, const ReadSource& source, std::string* out, bool always);

}  // namespace profkit
