#include "profile/store/record_value.h"

#include <cstring>

#include "profile/store/chain_lookup.h"
#include "profile/store/record_find.h"
#include "profile/store/record_release.h"
#include "profile/store/space_allocator.h"
#include "profile/store/store_io.h"
#include "profile/store/store_links.h"
#include "profile/store/store_state.h"
#include "profile/store/store_unit.h"
#include "profile/store/walk_memo.h"

namespace profkit {

bool ReadKeyData(HostFile file, const char* appName, const char* keyName, void* buffer,
                 uint16_t* size) {
  StoreState& st = Store();
  st.statusWord = PRF_OK;
  if (appName == nullptr || keyName == nullptr || size == nullptr) {
    st.statusWord = PRF_INVALID_PARAMETER;
    return false;
  }
  KeyRecord key;
  uint32_t keyOffset = 0;
  uint32_t fileEnd = 0;
  if (!FindKey(file, appName, keyName, &key, &keyOffset, &fileEnd)) return false;
  if (*size > key.dataLength) *size = key.dataLength;
  if (*size == 0) return true;
  if (buffer == nullptr) {
    st.statusWord = PRF_INVALID_PARAMETER;
    return false;
  }
  // The value must lie inside the file the header describes.
  if (!CheckBlock(key.dataOffset, *size, fileEnd)) return false;
  return StoreRead(file, key.dataOffset, buffer, *size);
}

namespace {

// The key's record (*found true) or the chain's last record to append after (*found
// false), through the index; false when the index cannot answer and the chain is walked.
bool IndexedKeySlot(HostFile file, uint32_t appOffset, uint32_t firstKey, const char* keyName,
                    uint32_t fileEnd, KeyRecord* r, uint32_t* at, bool* found) {
  ChainIndex* ix = LiveChainIndex(file);
  if (ix == nullptr) return false;
  KeyChainIndex* kx = KeyIndexOf(file, *ix, appOffset, firstKey, fileEnd);
  if (kx == nullptr) return false;
  std::string_view name;
  const bool indexable = IndexableName(keyName, &name);
  if (const auto it = indexable ? kx->names.find(name) : kx->names.end(); it != kx->names.end()) {
    if (ReadKeyRecord(file, it->second, *r) &&
        NameMatches(file, keyName, r->nameLength, r->nameOffset, fileEnd)) {
      *at = it->second;
      *found = true;
      return true;
    }
  } else if (kx->tail != 0 && CheckBlock(kx->tail, KEY_RECORD_SIZE, fileEnd) &&
             ReadKeyRecord(file, kx->tail, *r) && r->nextKey == 0) {
    *at = kx->tail;
    *found = false;
    return true;
  }
  if (FileImage* image = Store().current; image != nullptr) DropChainIndex(*image);
  Store().statusWord = PRF_OK;
  return false;
}

// Both names present and shorter than 0xFFFF bytes, and a value present unless it is empty.
bool ValidWriteArguments(const char* appName, const char* keyName, const void* value,
                         uint16_t length) {
  return appName != nullptr && keyName != nullptr && (value != nullptr || length == 0) &&
         std::strlen(appName) < 0xFFFFu && std::strlen(keyName) < 0xFFFFu;
}

// A new key record at the end of the chain, behind the record `last` at lastAt (written
// back with its link to it).
bool AppendKeyRecord(HostFile file, uint32_t lastAt, KeyRecord& last, uint32_t* keyOffset) {
  *keyOffset = AllocSpace(file, KEY_RECORD_SIZE);
  if (*keyOffset == 0) return false;
  last.nextKey = *keyOffset;
  return WriteKeyRecord(file, lastAt, last);
}

// The first key record of an application without keys (its record written back).
bool StartKeyChain(HostFile file, AppRecord& app, uint32_t appOffset, uint32_t* keyOffset) {
  *keyOffset = AllocSpace(file, KEY_RECORD_SIZE);
  if (*keyOffset == 0) return false;
  app.firstKey = *keyOffset;
  return WriteAppRecord(file, appOffset, app);
}

// The key's record along the chain from firstKey (*isNew false, *key read), else a new one
// appended at its end (*isNew true).
bool WalkToKeyRecord(HostFile file, uint32_t appOffset, uint32_t firstKey, const char* keyName,
                     uint32_t fileEnd, KeyRecord* key, uint32_t* keyOffset, bool* isNew) {
  const StoreState& st = Store();
  ChainGuard guard = MakeChainGuard(fileEnd, KEY_RECORD_SIZE);
  uint32_t at = firstKey;
  // A walk just made for this key (a size query before the write) says where it ends.
  uint32_t found = 0;
  uint32_t last = 0;
  bool recalled = RecallKeyWalk(file, appOffset, keyName, &found, &last);
  if (recalled) at = found != 0 ? found : last;
  for (;;) {
    if (recalled) {
      if (!ReadKeyRecord(file, at, *key)) return false;
    } else if (!ChainStep(guard, at) || !ReadKeyRecord(file, at, *key)) {
      return false;
    }
    if (recalled ? found != 0
                 : NameMatches(file, keyName, key->nameLength, key->nameOffset, fileEnd)) {
      *keyOffset = at;
      *isNew = false;
      return true;
    }
    if (st.statusWord != PRF_OK) return false;
    // New keys always go to the end of the chain.
    if (key->nextKey == 0) return AppendKeyRecord(file, at, *key, keyOffset);
    recalled = false;  // from here on the chain is walked and checked link by link
    at = key->nextKey;
  }
}

// The record the key is written to: its own when the application holds it (*isNew false,
// *key read), else a new one at the end of the chain (*isNew true), found through the index
// when it can answer, else by walking the chain.
bool PlaceKeyRecord(HostFile file, AppRecord& app, uint32_t appOffset, const char* keyName,
                    uint32_t fileEnd, KeyRecord* key, uint32_t* keyOffset, bool* isNew) {
  *isNew = true;
  uint32_t slot = 0;
  bool exists = false;
  if (app.firstKey != 0 &&
      IndexedKeySlot(file, appOffset, app.firstKey, keyName, fileEnd, key, &slot, &exists)) {
    if (!exists) return AppendKeyRecord(file, slot, *key, keyOffset);
    *keyOffset = slot;
    *isNew = false;
    return true;
  }
  if (app.firstKey == 0) return StartKeyChain(file, app, appOffset, keyOffset);
  return WalkToKeyRecord(file, appOffset, app.firstKey, keyName, fileEnd, key, keyOffset, isNew);
}

// A block for a value of length bytes: a new one when the key's is too small (the old one
// given back), else the key's own, which must be one the file holds.
bool SizeValueBlock(HostFile file, KeyRecord& key, uint16_t length, uint32_t fileEnd) {
  if (length > key.dataCapacity) {
    if (!ReleaseKeyData(file, key)) return false;
    key.dataOffset = AllocSpace(file, length);
    if (key.dataOffset == 0) return false;
    key.dataCapacity = length;
  } else if (length != 0) {
    // Rewritten in place: only an existing key of an existing application gets here, so
    // fileEnd is the one FindApp read and nothing has been given back since.
    if (!CheckBlock(key.dataOffset, length, fileEnd)) return false;
  }
  return true;
}

// A new key went to the end of its chain: the chain's index gains it. A chain started here
// is indexed whole.
void IndexNewKey(ChainIndex& ix, const AppRecord& app, uint32_t appOffset, const char* keyName,
                 uint32_t keyOffset) {
  auto kx = ix.keys.find(appOffset);
  if (kx == ix.keys.end() && app.firstKey == keyOffset) {
    kx = ix.keys.emplace(appOffset, KeyChainIndex{}).first;
  }
  if (kx != ix.keys.end()) {
    std::string_view name;
    if (IndexableName(keyName, &name)) kx->second.names.try_emplace(std::string(name), keyOffset);
    kx->second.tail = keyOffset;
  }
}

// What WriteKeyData does inside its unit: the application found or added, the key's record
// placed, its name written when it is new, then its value and its record.
bool WriteKeyDataSteps(HostFile file, const char* appName, const char* keyName, const void* value,
                       uint16_t length) {
  StoreState& st = Store();
  st.statusWord = PRF_OK;
  if (!ValidWriteArguments(appName, keyName, value, length)) {
    st.statusWord = PRF_INVALID_PARAMETER;
    return false;
  }
  const uint16_t keyNameLength = static_cast<uint16_t>(std::strlen(keyName) + 1);

  AppRecord app;
  uint32_t appOffset = 0;
  uint32_t fileEnd = 0;
  if (!FindApp(file, appName, &app, &appOffset, &fileEnd)) {
    if (st.statusWord != PRF_OK) return false;
    if (!FindOrAddApp(file, appName, &app, &appOffset)) return false;
  }

  KeyRecord key;
  uint32_t keyOffset = 0;
  bool isNew = true;
  if (!PlaceKeyRecord(file, app, appOffset, keyName, fileEnd, &key, &keyOffset, &isNew)) {
    return false;
  }
  if (isNew) {
    key = KeyRecord{};
    key.nameCapacity = keyNameLength;
    key.nameLength = keyNameLength;
    key.nameOffset = AllocAndWrite(file, keyName, keyNameLength);
    if (key.nameOffset == 0) return false;
  }
  if (!SizeValueBlock(file, key, length, fileEnd)) return false;
  if (!StoreWrite(file, key.dataOffset, value, length)) return false;
  key.dataLength = length;
  if (!WriteKeyRecord(file, keyOffset, key)) return false;
  if (ChainIndex* ix = LiveChainIndex(file); ix != nullptr && isNew) {
    IndexNewKey(*ix, app, appOffset, keyName, keyOffset);
  }
  return true;
}

}  // namespace

bool WriteKeyData(HostFile file, const char* appName, const char* keyName, const void* value,
                  uint16_t length) {
  StoreUnit unit;
  IndexedEdit edit(file);
  return unit.Finish(edit.Done(WriteKeyDataSteps(file, appName, keyName, value, length)));
}

}  // namespace profkit
