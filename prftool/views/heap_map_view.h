// The views of a profile file's byte map (access/heap_map.h) for prftool map: one line a
// range, the JSON document of --json, the picture of --svg. Each returns the whole text;
// nothing is written anywhere.
//
// HeapSvg draws the ranges as rows of 4096 bytes (one row for a smaller file), 1024 pixels
// wide, coloured by kind, each range a <rect> whose <title> names its owner, with a legend
// and a line at the 64 KB mark (the end of the engine's in-memory image) when the file
// reaches past it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "access/heap_map.h"

namespace profkit {

// The fill colour of a kind in the picture, "#rrggbb".
const char* HeapKindColour(HeapKind kind);

std::string HeapText(const std::vector<HeapRange>& ranges);
std::string HeapJson(const std::vector<HeapRange>& ranges, uint64_t fileSize);
std::string HeapSvg(const std::vector<HeapRange>& ranges, uint64_t fileSize);

}  // namespace profkit
