// Texts inside a buffer that came from outside (a stored record, a caller's buffer): their
// lengths measured without reading past the buffer's end. Internal to the program list's
// record decoders.
#pragma once

#include <cstddef>
#include <cstdint>

namespace profkit {

// Length of a NUL-terminated text inside [text, end), or -1 when there is no NUL.
long TextLengthWithin(const char* text, const char* end);

// Length of a string list inside [list, end) with its two final NULs (the first position p
// with NUL at p and p + 1 gives p + 2), or 0 when they are not there.
size_t StringListLengthWithin(const uint8_t* list, const uint8_t* end);

}  // namespace profkit
