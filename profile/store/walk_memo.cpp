/*
 * Keeps one application walk and one key walk in StoreState, each new result replacing the one
 * before. A Remember call stamps its result with the image and that image's current generation.
 * The matching Recall call answers only while both still agree and the same names are asked for;
 * on a miss the caller's outputs stay untouched.
 */
#include "profile/store/walk_memo.h"

#include "profile/store/store_io.h"

namespace profkit {

bool RecallApp(HostFile file, const char* name, AppRecord* app, uint32_t* appOffset,
               uint32_t* fileEnd) {
  const StoreState& st = Store();
  const AppWalkMemo& memo = st.appMemo;
  const FileImage* image = ImageOf(st, file);
  if (image == nullptr || memo.image != image || memo.generation != image->generation ||
      memo.name != name) {
    return false;
  }
  *app = memo.app;
  *appOffset = memo.appOffset;
  if (fileEnd != nullptr) *fileEnd = memo.fileEnd;
  return true;
}

void RememberApp(HostFile file, const char* name, const AppRecord& app, uint32_t appOffset,
                 uint32_t fileEnd) {
  StoreState& st = Store();
  const FileImage* image = ImageOf(st, file);
  if (image == nullptr) return;
  AppWalkMemo& memo = st.appMemo;
  memo.image = image;
  // The generation is read now, not when the walk began, so nothing may change the image in
  // between, or old offsets would pass as current.
  memo.generation = image->generation;
  memo.name = name;
  memo.app = app;
  memo.appOffset = appOffset;
  memo.fileEnd = fileEnd;
}

bool RecallKeyWalk(HostFile file, uint32_t appOffset, const char* keyName, uint32_t* found,
                   uint32_t* last) {
  const StoreState& st = Store();
  const KeyWalkMemo& memo = st.keyMemo;
  const FileImage* image = ImageOf(st, file);
  if (image == nullptr || memo.image != image || memo.generation != image->generation ||
      memo.appOffset != appOffset || memo.keyName != keyName) {
    return false;
  }
  *found = memo.found;
  *last = memo.last;
  // True also for a remembered absence, so callers must still test found for 0.
  return true;
}

void RememberKeyWalk(HostFile file, uint32_t appOffset, const char* keyName, uint32_t found,
                     uint32_t last) {
  StoreState& st = Store();
  const FileImage* image = ImageOf(st, file);
  if (image == nullptr) return;
  KeyWalkMemo& memo = st.keyMemo;
  memo.image = image;
  memo.generation = image->generation;
  memo.appOffset = appOffset;
  memo.keyName = keyName;
  memo.found = found;
  memo.last = last;
}

}  // namespace profkit
