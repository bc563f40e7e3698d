// The undo log of the open unit: what an image held before each change, so that a unit
// (or an inner unit) can be taken back, and so that the outermost unit can tell which
// bytes of the file it changes and what they were.
//
// SaveUndo(image, from, to) records the image's bytes [from, min(to, imageLength)) and its
// two lengths, before the caller changes anything in [from, to) or the lengths; to is
// also the end of what the change may alter. False (nothing recorded) when memory runs out.
// EnsureImageSize makes room for size bytes in the image's block (growing it
// geometrically, so that appends cost amortised constant time); false when it cannot.
// UndoTo(mark) takes back every change recorded after the mark, newest first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "profile/store/store_state.h"

namespace profkit {

bool EnsureImageSize(FileImage& image, uint32_t size);
bool SaveUndo(FileImage& image, uint32_t from, uint32_t to);
void UndoTo(size_t records, size_t bytes);

}  // namespace profkit
