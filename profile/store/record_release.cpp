#include "profile/store/record_release.h"

#include "profile/store/space_allocator.h"

namespace profkit {

bool ReleaseAppName(HostFile file, AppRecord& app) {
  if (!FreeSpace(file, app.nameOffset, app.nameLength)) return false;
  app.nameCapacity = 0;
  app.nameLength = 0;
  app.nameOffset = 0;
  return true;
}

bool ReleaseKeyName(HostFile file, KeyRecord& key) {
  if (!FreeSpace(file, key.nameOffset, key.nameLength)) return false;
  key.nameCapacity = 0;
  key.nameLength = 0;
  key.nameOffset = 0;
  return true;
}

bool ReleaseKeyData(HostFile file, KeyRecord& key) {
  // The whole block goes back, not just the used part: capacity 40 holding 10 bytes returns 40.
  if (!FreeSpace(file, key.dataOffset, key.dataCapacity)) return false;
  key.dataCapacity = 0;
  key.dataLength = 0;
  key.dataOffset = 0;
  return true;
}

}  // namespace profkit
