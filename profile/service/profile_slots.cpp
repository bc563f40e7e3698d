#include "profile/service/profile_slots.h"

#include <cstring>

#include "profile/service/service_state.h"

namespace profkit {

namespace {

OpenProfileTable& Table() {
  return Service().profiles;
}

bool NamesEntry(uint16_t index) {
  return index != 0 && index <= Table().count;
}

}  // namespace

uint16_t AllocProfileSlot() {
  OpenProfileTable& t = Table();
  uint16_t free = 0;
  for (uint16_t i = 1; i <= t.count; ++i) {
    if (t.entries[i].refCount == 0) free = i;
  }
  if (free != 0) return free;
  // Room for every entry exists from the start (the table never moves), so growing the
  // count is all that creating an entry takes.
  if (t.count < PROFILE_TABLE_LIMIT) return ++t.count;
  return 0;
}

uint16_t InitProfileSlot(uint16_t index, const char* fileName, HostFile file) {
  if (!NamesEntry(index)) return 0;
  OpenProfileEntry& e = Table().entries[index];
  e.refCount = 1;
  const size_t length = ::strnlen(fileName, PROFILE_FILE_NAME_SIZE - 1);
  std::memcpy(e.fileName, fileName, length);
  e.fileName[length] = '\0';
  e.fileHandle = file;
  e.image = FileImage{};
  e.drive = 0;
  return 1;
}

uint16_t ReleaseProfileSlot(uint16_t index) {
  if (!NamesEntry(index)) return 0;
  OpenProfileEntry& e = Table().entries[index];
  e.refCount = 0;
  e.fileName[0] = '\0';
  return 1;
}

uint16_t AddProfileRef(uint16_t index) {
  if (!NamesEntry(index)) return 0;
  uint16_t& count = Table().entries[index].refCount;
  if (count == UINT16_MAX) return 0;  // the count would wrap to "free"
  return ++count;
}

uint16_t DropProfileRef(uint16_t index) {
  if (!NamesEntry(index)) return 0;
  OpenProfileEntry& e = Table().entries[index];
  if (e.refCount == 0) return 0;
  return --e.refCount;
}

bool IsValidProfileHandle(uint32_t handle) {
  if (handle == 0) return false;
  const auto index = static_cast<uint16_t>(handle);
  return NamesEntry(index) && Table().entries[index].refCount != 0;
}

OpenProfileEntry& ProfileEntry(uint32_t handle) {
  return Table().entries[static_cast<uint16_t>(handle)];
}

uint16_t FindProfileByName(const char* fileName) {
  if (fileName == nullptr || fileName[0] == '\0') return 0;
  OpenProfileTable& t = Table();
  for (uint16_t i = 1; i <= t.count; ++i) {
    // A free entry's name is empty, so it never equals a non-empty name.
    if (std::strcmp(t.entries[i].fileName, fileName) == 0) return i;
  }
  return 0;
}

}  // namespace profkit
