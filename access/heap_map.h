// Where every byte of a classic profile file belongs: the byte map prftool's map draws
// (its views are prftool/views/heap_map_view.h).
//
// MapHeap walks the header, the application chain with its key chains and the free list
// through the format's chain walker (format/classic_walk.h), as the structural checker does
// (a link is followed only when the block it names lies inside the file and outside the
// header, and no record is visited twice, by its own chain or any other), and
// returns ranges that cover [0, file size) exactly, in file order, without overlap: each
// block the structure claims (a value block with its whole capacity), and between them the
// bytes that belong to nothing (kLost). Where a damaged file claims one byte twice, the
// block that starts first keeps it. It ends on any input; a file shorter than the header is
// one kLost range.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace profkit {

enum class HeapKind {
  kHeader,
  kApplication,  // an application record
  kKey,          // a key record
  kName,         // an application's or a key's name
  kValue,        // a value block, all of its capacity
  kFreeBlock,
  kDescriptor,  // a free-list descriptor
  kLost,        // bytes that belong to nothing
};

struct HeapRange {
  uint32_t start = 0;
  uint32_t end = 0;  // exclusive
  HeapKind kind = HeapKind::kLost;
  std::string owner;  // one line: what the bytes are ("value of key \"K\" of \"A\"")
};

std::vector<HeapRange> MapHeap(std::string_view file);

// "header", "application", "key", "name", "value", "free", "descriptor", "lost".
const char* HeapKindName(HeapKind kind);

}  // namespace profkit
