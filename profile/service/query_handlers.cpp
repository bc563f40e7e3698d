// Handlers of RQ_QUERY_DATA (52) and RQ_QUERY_SIZE (51): answer from the store's records of
// the entry the handle names. Their error codes stay in the status word; the result cell
// says 1 exactly when it is 0.
#include "profile/service/engine.h"
#include "profile/service/open_profile_table.h"
#include "profile/service/profile_query.h"
#include "profile/service/profile_request.h"
#include "profile/service/profile_slots.h"
#include "profile/service/service_state.h"
#include "profile/store/record_find.h"
#include "profile/store/record_list.h"
#include "profile/store/record_value.h"

namespace profkit {

namespace {

// Selects the entry of a valid handle and returns its file, or sets PRF_INVALID_HANDLE.
bool SelectEntry(uint32_t handle, HostFile* file) {
  if (!IsValidProfileHandle(handle)) {
    Store().statusWord = PRF_INVALID_HANDLE;
    return false;
  }
  OpenProfileEntry& entry = ProfileEntry(handle);
  SelectCurrentEntry(&entry);
  *file = entry.fileHandle;
  return true;
}

}  // namespace

void QueryDataHandler(Engine& engine, void* argumentBlock) {
  auto* args = static_cast<QueryDataArgs*>(argumentBlock);
  engine.store.statusWord = PRF_OK;
  // The receive buffer was laid out for the low 16 bits of the length (the API never asks
  // for more than 65535), so that is all the store may fill.
  auto size = static_cast<uint16_t>(args->lengthCell.Get());
  HostFile file = HOST_NO_FILE;
  if (SelectEntry(args->profile, &file)) {
    if (args->appName == nullptr) {
      ListAppNames(file, args->buffer, &size);
    } else if (args->keyName == nullptr) {
      ListKeyNames(file, args->appName, args->buffer, &size);
    } else if (NameTooLong(args->appName) || NameTooLong(args->keyName)) {
      engine.store.statusWord = PRF_INVALID_PARAMETER;
    } else if (!ReadKeyData(file, args->appName, args->keyName, args->buffer, &size) &&
               engine.store.statusWord == PRF_OK) {
      engine.store.statusWord = PRF_NOT_FOUND;
    }
    args->lengthCell.Set(size);
  }
  args->resultCell.Set(engine.store.statusWord == PRF_OK ? 1 : 0);
}

void QuerySizeHandler(Engine& engine, void* argumentBlock) {
  auto* args = static_cast<QuerySizeArgs*>(argumentBlock);
  engine.store.statusWord = PRF_OK;
  uint32_t size = 0;
  HostFile file = HOST_NO_FILE;
  if (SelectEntry(args->profile, &file)) {
    if (args->appName == nullptr) {
      size = AppNamesSize(file);
    } else if (args->keyName == nullptr) {
      size = KeyNamesSize(file, args->appName);
    } else if (NameTooLong(args->appName) || NameTooLong(args->keyName)) {
      engine.store.statusWord = PRF_INVALID_PARAMETER;
    } else {
      KeyRecord key;
      uint32_t keyOffset = 0;
      if (FindKey(file, args->appName, args->keyName, &key, &keyOffset)) {
        size = key.dataLength;
      } else if (engine.store.statusWord == PRF_OK) {
        engine.store.statusWord = PRF_NOT_FOUND;
      }
    }
  }
  const bool ok = engine.store.statusWord == PRF_OK;
  args->sizeCell.Set(ok ? size : 0);
  args->resultCell.Set(ok ? 1 : 0);
}

}  // namespace profkit
