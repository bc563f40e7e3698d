#include "profile/service/profile_write.h"

#include <cstring>

#include "profile/service/disk_space.h"
#include "profile/service/engine.h"
#include "profile/service/error_hook.h"
#include "profile/service/open_profile_table.h"
#include "profile/service/profile_slots.h"
#include "profile/service/request_layout.h"
#include "profile/service/service_lock.h"
#include "profile/service/service_state.h"
#include "profile/store/record_delete.h"
#include "profile/store/record_value.h"

namespace profkit {

namespace {

// A stored value length has 16 bits. A longer value would be stored cut to the low 16 bits
// of its length while the write reported success; it is refused instead.
constexpr uint32_t kLongestValue = 0xFFFF;

}  // namespace

uint16_t WriteProfileData(uint32_t handle, const char* appName, const char* keyName,
                          const void* value, uint32_t length) {
  if (handle == PROFILE_ANY) handle = PROFILE_USER;
  const bool valueWrite = keyName != nullptr && value != nullptr;
  if (valueWrite && length > kLongestValue) {
    ErrorHook(PRF_SEVERITY_ERROR, PRF_INVALID_PARAMETER);
    return 0;
  }
  const RequestSpace space = WriteDataSpace(appName, keyName, value, length);

  uint32_t lock = 0;
  EnterProfileService(&lock);
  if (valueWrite && !CheckDiskSpace(handle, length)) {
    LeaveProfileService(&lock);
    ErrorHook(PRF_SEVERITY_ERROR, PRF_WRITE_FAILED);
    return 0;
  }
  uint16_t result = 0;
  RequestFrame frame;
  if (BeginRequest(&frame, RQ_WRITE_DATA, space)) {
    WriteDataArgs args;
    args.profile = handle;
    args.appName = PlaceName(&frame, appName);
    args.keyName = PlaceName(&frame, keyName);
    if (valueWrite) {
      uint8_t* at = PlaceValue(&frame, length);
      if (length != 0) std::memcpy(at, value, length);
      args.value = at;
    }
    args.valueLength = length;
    args.resultCell = PlaceCell16(&frame);
    args.errorCell = PlaceCell32(&frame, 0);
    SendRequest(&frame, &args, args.errorCell);
    result = args.resultCell.Get();
    EndRequest(&frame);
  }
  LeaveProfileService(&lock);
  return result;
}

uint16_t WriteProfileString(uint32_t handle, const char* appName, const char* keyName,
                            const char* text) {
  if (handle == PROFILE_ANY) handle = PROFILE_USER;
  // A null text counts as length 0 and, being a null value, deletes the key.
  const size_t chars = text != nullptr ? std::strlen(text) : 0;
  // A text too long for a value: pass a length that WriteProfileData refuses, rather than
  // one cut to 32 bits.
  const uint32_t length = chars < kLongestValue ? static_cast<uint32_t>(chars + 1) : 0xFFFFFFFFu;
  return WriteProfileData(handle, appName, keyName, text, length);
}

void WriteDataHandler(Engine& engine, void* argumentBlock) {
  auto* args = static_cast<WriteDataArgs*>(argumentBlock);
  engine.store.statusWord = PRF_OK;
  if (!IsValidProfileHandle(args->profile)) {
    engine.store.statusWord = PRF_INVALID_HANDLE;
  } else {
    OpenProfileEntry& entry = ProfileEntry(args->profile);
    SelectCurrentEntry(&entry);
    const HostFile file = entry.fileHandle;
    if (args->appName == nullptr) {
      // Nothing to do.
    } else if (args->keyName == nullptr) {
      DeleteApp(file, args->appName);
    } else if (args->value == nullptr) {
      DeleteKey(file, args->appName, args->keyName);
    } else if (args->valueLength > kLongestValue) {
      engine.store.statusWord = PRF_INVALID_PARAMETER;
    } else {
      WriteKeyData(file, args->appName, args->keyName, args->value,
                   static_cast<uint16_t>(args->valueLength));
    }
  }
  // "Not found" outcomes of the deletes fail without a code: only the status word counts.
  args->resultCell.Set(engine.store.statusWord == PRF_OK ? 1 : 0);
}

}  // namespace profkit
