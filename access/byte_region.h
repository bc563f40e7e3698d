// What a byte of a classic profile file belongs to, in words, for diff --bytes: a header
// field, a field of an application or key record, a name, a value (or the unused part of
// its block), a free-block descriptor, a free block, bytes that belong to nothing, or the
// bytes past fileEnd or past the end of the file.
//
// The map is built by following the chains and the free list from the header through the
// format's chain walker (format/classic_walk.h): every link is checked to lie inside the
// file and outside the header before it is followed, and every record is visited at most
// once, so any bytes give an answer. A damaged part is not described; its bytes then show as
// belonging to nothing. Where blocks overlap (a damaged file), the first one found is
// named.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace profkit {

// For example: "key record at 120 (application \"Desktop\", key \"Wallpaper\"), field
// dataLength (offset 18 of 24)".
std::string DescribeOffset(std::string_view file, uint64_t offset);

}  // namespace profkit
