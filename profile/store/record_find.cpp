/*
 * Looks up applications and keys by name, and adds an application when it is missing. A lookup
 * tries the cheapest source first: a remembered result, then the chain index, then a guarded walk
 * from the start of the chain. Index hits are read back and compared through NameMatches; on a
 * mismatch the index is dropped and the walk decides. FindKey depends on FindApp for the
 * application's record and the file end. FindOrAddApp runs as an IndexedEdit, so the index it
 * mends is stamped only on success.
 */
#include "profile/store/record_find.h"

#include <cstring>

#include "profile/store/chain_lookup.h"
#include "profile/store/record_release.h"
#include "profile/store/space_allocator.h"
#include "profile/store/store_io.h"
#include "profile/store/store_links.h"
#include "profile/store/store_state.h"
#include "profile/store/walk_memo.h"

namespace profkit {

// NameMatches may copy up to NAME_COMPARE_LIMIT bytes into this buffer, so the two sizes must
// agree.
static_assert(sizeof(StoreState::nameBuffer) == NAME_COMPARE_LIMIT);

// Compares byte for byte, so case matters. A false result with status 0 means a different name;
// with a code set, the stored name could not be read. Callers must check the status word before
// they go on to the next record.
bool NameMatches(HostFile file, const char* name, uint16_t storedLength, uint32_t storedOffset,
                 uint32_t fileEnd) {
  StoreState& st = Store();
  st.statusWord = PRF_OK;
  const size_t callerLength = std::strlen(name) + 1;
  const uint32_t stored = storedLength < NAME_COMPARE_LIMIT ? storedLength : NAME_COMPARE_LIMIT;
  // Lengths include the NUL: "Desk" counts as 5, so a stored length of 4 or 6 is rejected without
  // reading the name.
  if (callerLength != stored) return false;
  if (!CheckBlock(storedOffset, stored, fileEnd)) return false;
  // Compares in place when a view of the bytes is available, and copies them into nameBuffer
  // otherwise.
  const uint8_t* bytes = StoreView(st, file, storedOffset, stored);
  if (bytes == nullptr) {
    if (!StoreRead(file, storedOffset, st.nameBuffer, static_cast<uint16_t>(stored))) return false;
    bytes = st.nameBuffer;
  }
  // The caller's NUL at index stored-1 bounds the comparison even when the stored bytes
  // carry no NUL of their own.
  for (uint32_t i = 0; i < stored; ++i) {
    if (bytes[i] != static_cast<uint8_t>(name[i])) return false;
    if (bytes[i] == 0) return true;
  }
  return false;
}

bool FindApp(HostFile file, const char* name, AppRecord* app, uint32_t* appOffset,
             uint32_t* fileEnd) {
  StoreState& st = Store();
  st.statusWord = PRF_OK;
  // A remembered hit fills all the outputs, so neither the header nor the chain is read.
  if (RecallApp(file, name, app, appOffset, fileEnd)) return true;
  ProfileHeader h;
  if (!ReadHeader(file, h)) return false;
  if (fileEnd != nullptr) *fileEnd = h.fileEnd;
  if (ChainIndex* ix = AppIndexOf(file, h.firstApp, h.fileEnd); ix != nullptr) {
    std::string_view key;
    // Such a name cannot match any stored one, so this is a final "not found" with status 0 and
    // needs no walk.
    if (!IndexableName(name, &key)) return false;
    const auto it = ix->apps.find(key);
    // The index is built from a complete walk of the chain, so a name absent from it is absent
    // from the file.
    if (it == ix->apps.end()) return false;
    AppRecord r;
    if (ReadAppRecord(file, it->second, r) &&
        NameMatches(file, name, r.nameLength, r.nameOffset, h.fileEnd)) {
      *app = r;
      *appOffset = it->second;
      RememberApp(file, name, r, it->second, h.fileEnd);
      return true;
    }
    // The record says otherwise: the index is not to be trusted, the chain is.
    if (FileImage* image = st.current; image != nullptr) DropChainIndex(*image);
    st.statusWord = PRF_OK;
  }
  ChainGuard guard = MakeChainGuard(h.fileEnd, APP_RECORD_SIZE);
  for (uint32_t at = h.firstApp; at != 0;) {
    AppRecord r;
    if (!ChainStep(guard, at) || !ReadAppRecord(file, at, r)) return false;
    if (NameMatches(file, name, r.nameLength, r.nameOffset, h.fileEnd)) {
      if (!ReadAppRecord(file, at, r)) return false;
      *app = r;
      *appOffset = at;
      RememberApp(file, name, r, at, h.fileEnd);
      return true;
    }
    if (st.statusWord != PRF_OK) return false;
    at = r.nextApp;
  }
  return false;
}

bool FindKey(HostFile file, const char* appName, const char* keyName, KeyRecord* key,
             uint32_t* keyOffset, uint32_t* fileEndOut) {
  StoreState& st = Store();
  st.statusWord = PRF_OK;
  AppRecord app;
  uint32_t appOffset = 0;
  uint32_t fileEnd = 0;
  if (!FindApp(file, appName, &app, &appOffset, &fileEnd)) return false;
  if (fileEndOut != nullptr) *fileEndOut = fileEnd;
  if (app.firstKey == 0) return false;
  // Uses an index that is already live but does not build one: FindApp may have answered from
  // memory without touching the index. Without one, the search goes on to the remembered walk.
  if (ChainIndex* ix = LiveChainIndex(file); ix != nullptr) {
    if (KeyChainIndex* kx = KeyIndexOf(file, *ix, appOffset, app.firstKey, fileEnd);
        kx != nullptr) {
      std::string_view name;
      if (!IndexableName(keyName, &name)) return false;
      const auto it = kx->names.find(name);
      if (it == kx->names.end()) return false;
      KeyRecord r;
      if (ReadKeyRecord(file, it->second, r) &&
          NameMatches(file, keyName, r.nameLength, r.nameOffset, fileEnd)) {
        *key = r;
        *keyOffset = it->second;
        return true;
      }
      if (FileImage* image = st.current; image != nullptr) DropChainIndex(*image);
      // Clears whatever code the failed check left, so that the walk below reports just what it
      // meets itself.
      st.statusWord = PRF_OK;
    }
  }
  uint32_t found = 0;
  uint32_t last = 0;
  // found is 0 when an earlier walk reached the end of the chain without a match, so a repeated
  // search for a missing key ends here.
  if (app.firstKey != 0 && RecallKeyWalk(file, appOffset, keyName, &found, &last)) {
    if (found == 0) return false;
    KeyRecord r;
    if (!ReadKeyRecord(file, found, r)) return false;
    *key = r;
    *keyOffset = found;
    return true;
  }
  ChainGuard guard = MakeChainGuard(fileEnd, KEY_RECORD_SIZE);
  for (uint32_t at = app.firstKey; at != 0;) {
    KeyRecord r;
    if (!ChainStep(guard, at) || !ReadKeyRecord(file, at, r)) return false;
    if (NameMatches(file, keyName, r.nameLength, r.nameOffset, fileEnd)) {
      if (!ReadKeyRecord(file, at, r)) return false;
      *key = r;
      *keyOffset = at;
      RememberKeyWalk(file, appOffset, keyName, at, 0);
      return true;
    }
    if (st.statusWord != PRF_OK) return false;
    // Reaching the last record proves the key missing; the miss is remembered together with the
    // offset of that last record.
    if (r.nextKey == 0) RememberKeyWalk(file, appOffset, keyName, 0, at);
    at = r.nextKey;
  }
  return false;
}

namespace {

// FindOrAddApp's search through the index: the record carrying name (*found true), or the
// chain's last record to append after (*found false, *at 0 for an empty chain). False when
// the index cannot answer; the caller walks.
bool IndexedAppSlot(HostFile file, const char* name, const ProfileHeader& h, AppRecord* r,
                    uint32_t* at, bool* found) {
  // Builds the index if needed, so even the first addition to an indexable chain can find its end
  // here.
  ChainIndex* ix = AppIndexOf(file, h.firstApp, h.fileEnd);
  if (ix == nullptr) return false;
  std::string_view key;
  const bool indexable = IndexableName(name, &key);
  // A name that cannot be indexed is treated like a missing one and goes on to the tail check. The
  // tail counts only if it agrees with the file: 0 for an empty chain, otherwise a record within
  // bounds whose nextApp is 0.
  if (const auto it = indexable ? ix->apps.find(key) : ix->apps.end(); it != ix->apps.end()) {
    if (ReadAppRecord(file, it->second, *r) &&
        NameMatches(file, name, r->nameLength, r->nameOffset, h.fileEnd)) {
      *at = it->second;
      *found = true;
      return true;
    }
  } else if (h.firstApp == 0
                 ? ix->appTail == 0
                 : ix->appTail != 0 && CheckBlock(ix->appTail, APP_RECORD_SIZE, h.fileEnd) &&
                       ReadAppRecord(file, ix->appTail, *r) && r->nextApp == 0) {
    *at = ix->appTail;
    *found = false;
    return true;
  }
  if (FileImage* image = Store().current; image != nullptr) DropChainIndex(*image);
  Store().statusWord = PRF_OK;
  return false;
}

bool FindOrAddAppSteps(HostFile file, const char* name, AppRecord* app, uint32_t* appOffset) {
  StoreState& st = Store();
  st.statusWord = PRF_OK;
  const size_t length = std::strlen(name) + 1;
  // The length must fit the record's 16-bit field with its NUL: 65534 characters give 65535 and
  // pass, one more is refused.
  if (length > 0xFFFFu) {
    st.statusWord = PRF_INVALID_PARAMETER;
    return false;
  }
  const uint16_t nameLength = static_cast<uint16_t>(length);
  ProfileHeader h;
  if (!ReadHeader(file, h)) return false;
  AppRecord r;
  uint32_t at = 0;
  uint32_t slot = 0;
  bool exists = false;
  bool isNew = true;
  // An empty chain also gets a true result, but with slot 0. It has no record to append after, so
  // it goes to the next branch, which links the new record through the header.
  if (IndexedAppSlot(file, name, h, &r, &slot, &exists) && (exists || slot != 0)) {
    if (exists) {
      at = slot;
      isNew = false;
    } else {
      // New applications always go to the end of the chain.
      at = AllocSpace(file, APP_RECORD_SIZE);
      if (at == 0) return false;
      r.nextApp = at;
      if (!WriteAppRecord(file, slot, r)) return false;
      // r still holds the predecessor's fields. Without this reset the new name could be written
      // over the predecessor's name block, and the new record would take over its keys.
      r = AppRecord{};
    }
  } else if (h.firstApp == 0) {
    at = AllocSpace(file, APP_RECORD_SIZE);
    if (at == 0) return false;
    h.firstApp = at;
    if (!WriteChainHeader(file, h)) return false;
  } else {
    ChainGuard guard = MakeChainGuard(h.fileEnd, APP_RECORD_SIZE);
    uint32_t walk = h.firstApp;
    for (;;) {
      if (!ChainStep(guard, walk) || !ReadAppRecord(file, walk, r)) return false;
      if (NameMatches(file, name, r.nameLength, r.nameOffset, h.fileEnd)) {
        at = walk;
        isNew = false;
        break;
      }
      // A read error must not count as a mismatch, or the walk could go on to append a second
      // record for an existing name.
      if (st.statusWord != PRF_OK) return false;
      if (r.nextApp == 0) {
        // New applications always go to the end of the chain.
        at = AllocSpace(file, APP_RECORD_SIZE);
        if (at == 0) return false;
        r.nextApp = at;
        if (!WriteAppRecord(file, walk, r)) return false;
        r = AppRecord{};
        break;
      }
      walk = r.nextApp;
    }
  }
  r.reserved = 0;
  r.nameLength = nameLength;
  // A name of length 5 with capacity 8 is rewritten in place and the capacity stays 8. With
  // capacity 4 the old block is released and a new one of 5 bytes becomes both length and
  // capacity.
  if (nameLength <= r.nameCapacity) {
    if (!CheckBlock(r.nameOffset, nameLength, h.fileEnd)) return false;
    if (!StoreWrite(file, r.nameOffset, name, nameLength)) return false;
  } else {
    if (!ReleaseAppName(file, r)) return false;
    // ReleaseAppName cleared the name fields of the copy.
    r.nameLength = nameLength;
    r.nameOffset = AllocAndWrite(file, name, nameLength);
    if (r.nameOffset == 0) return false;
    r.nameCapacity = nameLength;
  }
  // A new record was linked into the chain before it had contents; this write fills it in.
  if (!WriteAppRecord(file, at, r)) return false;
  if (ChainIndex* ix = LiveChainIndex(file); ix != nullptr && isNew) {
    std::string_view key;
    if (IndexableName(name, &key)) ix->apps.try_emplace(std::string(key), at);
    // Updated even when the name itself cannot be indexed, because the next addition starts from
    // this tail.
    ix->appTail = at;
    ix->keys[at] = KeyChainIndex{};  // a new application has no keys
  }
  *app = r;
  *appOffset = at;
  return true;
}

}  // namespace

bool FindOrAddApp(HostFile file, const char* name, AppRecord* app, uint32_t* appOffset) {
  IndexedEdit edit(file);
  // Done(true) keeps the mended index valid for the changed image; a failure drops it, since the
  // chain may have changed half way.
  return edit.Done(FindOrAddAppSteps(file, name, app, appOffset));
}

}  // namespace profkit
