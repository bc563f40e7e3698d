#include "profile/store/store_undo.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "profile/store/walk_memo.h"

namespace profkit {

bool EnsureImageSize(FileImage& image, uint32_t size) {
  if (image.data.size() >= size) return true;
  // A 1000-byte block asked for 1001 grows to 1500; if that fails, the exact size is tried.
  const size_t grown = std::max<size_t>(size, image.data.size() + image.data.size() / 2);
  if (HostResizeBlock(image.data, grown)) return true;
  return HostResizeBlock(image.data, size);
}

bool SaveUndo(FileImage& image, uint32_t from, uint32_t to) {
  StoreState& st = Store();
  // With imageLength 100, a change to [90, 120) saves 10 bytes; dirtyEnd still records 120.
  const uint32_t savedEnd = std::min(to, image.imageLength);
  const uint32_t length = savedEnd > from ? savedEnd - from : 0;
  UndoRecord r;
  r.image = &image;
  r.offset = from;
  r.length = length;
  r.at = st.undoBytes.size();
  r.dirtyEnd = to;
  r.priorLength = image.imageLength;
  r.priorKnown = image.knownFileLength;
  try {
    st.undoBytes.insert(st.undoBytes.end(), image.data.begin() + from,
                        image.data.begin() + from + length);
    st.undo.push_back(r);
  } catch (const std::bad_alloc&) {
    // The insert may have succeeded before push_back threw, so its bytes are dropped again.
    st.undoBytes.resize(r.at);
    return false;
  }
  NewImageGeneration(image);
  if (!image.inUnit) {
    image.inUnit = true;
    st.unitImages.push_back(&image);
  }
  return true;
}

void UndoTo(size_t records, size_t bytes) {
  StoreState& st = Store();
  // Newest first, so where changes overlap the oldest saved bytes win.
  for (size_t i = st.undo.size(); i > records; --i) {
    const UndoRecord& r = st.undo[i - 1];
    if (r.image == nullptr) continue;  // committed early (CommitImageNow)
    FileImage& image = *r.image;
    NewImageGeneration(image);
    if (r.length != 0)
      std::memcpy(image.data.data() + r.offset, st.undoBytes.data() + r.at, r.length);
    image.imageLength = r.priorLength;
    image.knownFileLength = r.priorKnown;
  }
  st.undo.resize(records);
  st.undoBytes.resize(bytes);
  // After an undo to an inner mark, images stay in the unit, since earlier records may still name
  // them.
  if (records == 0) {
    for (FileImage* image : st.unitImages) image->inUnit = false;
    st.unitImages.clear();
  }
}

}  // namespace profkit
