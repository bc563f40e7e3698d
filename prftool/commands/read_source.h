// INTERNAL to prftool's commands: how dump and get reach the bytes of FILE. Neither opens
// the file for writing nor creates it. FILE "-" (standard input), and a file a rollback
// journal waits beside, are read whole, as the journal's recovery leaves them
// (file_bytes.h); any other file is read through a window as the walks go (file_blocks.h),
// so that get reads only the path to its key. A failure is reported on io.err (one line
// naming the file) and leaves nothing open.
#pragma once

#include <string>

#include "access/file_blocks.h"
#include "access/file_bytes.h"
#include "access/profile_walk.h"
#include "prftool/commands/commands.h"

// Output is handed to the stream in pieces of about this size.
constexpr size_t kOutputPiece = 64 * 1024;

// The file read through a window (windowed) or whole.
struct ReadSource {
  FileBlocks blocks;
  FileBytes whole;
  bool windowed = false;
};

// Opens path for reading; on failure reports it and returns false.
bool OpenSource(const std::string& path, const ToolIo& io, ReadSource* source);

// Walks the chains of the source, as profile_walk.h walks them.
WalkResult WalkSource(ReadSource* source, const ProfileVisitor& visitor);

// "not a readable profile: REASON (offset N; prftool check says more)".
void ReportDamage(const ToolIo& io, const std::string& path, const WalkResult& walk);

// A failed walk: a read that failed, or damage.
void ReportWalk(const ToolIo& io, const std::string& path, const ReadSource& source,
                const WalkResult& walk);

// Writes out to io.out and empties it when always, or once it holds kOutputPiece bytes.
void Flush(const ToolIo& io, std::string* out, bool always);
