/*
 * Keeps two one-entry caches in globals, one for an application lookup and one for a key walk. The
 * Remember functions overwrite their cache; the Recall functions copy it out only while the handle
 * is the current image's and the image, its generation and the lookup arguments all match. On
 * false the outputs are left untouched.
 */
#include "profile/store/walk_memo.h"

#include <string>

namespace {

struct AppMemo {
  const FileImage* image = nullptr;
  uint64_t generation = 0;
  std::string name;
  AppRecord app;
  uint32_t appOffset = 0;
  uint32_t fileEnd = 0;
};

struct KeyMemo {
  const FileImage* image = nullptr;
  uint64_t generation = 0;
  uint32_t appOffset = 0;
  std::string keyName;
  uint32_t found = 0;
  uint32_t last = 0;
};

AppMemo gApp;
KeyMemo gKey;

// The current image when file is its handle.
const FileImage* ImageOf(HostFile file) {
  const FileImage* image = Store().current;
  if (image == nullptr || file == HOST_NO_FILE || image->imageHandle != file) return nullptr;
  return image;
}

}  // namespace

bool RecallApp(HostFile file, const char* name, AppRecord* app, uint32_t* appOffset,
               uint32_t* fileEnd) {
  const FileImage* image = ImageOf(file);
  // The null test comes first: a fresh memo also holds a null image, and image->generation is read
  // next. Names compare byte for byte, so "Fonts" misses after "fonts".
  if (image == nullptr || gApp.image != image || gApp.generation != image->generation ||
      gApp.name != name) {
    return false;
  }
  *app = gApp.app;
  *appOffset = gApp.appOffset;
  if (fileEnd != nullptr) *fileEnd = gApp.fileEnd;
  return true;
}

void RememberApp(HostFile file, const char* name, const AppRecord& app, uint32_t appOffset,
                 uint32_t fileEnd) {
  const FileImage* image = ImageOf(file);
  if (image == nullptr) return;
  gApp.image = image;
  gApp.generation = image->generation;
  gApp.name = name;
  gApp.app = app;
  gApp.appOffset = appOffset;
  gApp.fileEnd = fileEnd;
}

bool RecallKeyWalk(HostFile file, uint32_t appOffset, const char* keyName, uint32_t* found,
                   uint32_t* last) {
  const FileImage* image = ImageOf(file);
  // appOffset is part of the match because two applications can hold the same key name.
  if (image == nullptr || gKey.image != image || gKey.generation != image->generation ||
      gKey.appOffset != appOffset || gKey.keyName != keyName) {
    return false;
  }
  *found = gKey.found;
  *last = gKey.last;
  // True means the memo answered, not that the key exists: a remembered miss gives *found 0.
  return true;
}

void RememberKeyWalk(HostFile file, uint32_t appOffset, const char* keyName, uint32_t found,
                     uint32_t last) {
  const FileImage* image = ImageOf(file);
  if (image == nullptr) return;
  gKey.image = image;
  gKey.generation = image->generation;
  gKey.appOffset = appOffset;
  gKey.keyName = keyName;
  gKey.found = found;
  gKey.last = last;
}
