/*
 * Removes keys and applications by walking their chains, giving back the blocks they occupy and
 * relinking the neighbours. The public functions wrap a static function of steps in a StoreUnit
 * and an IndexedEdit, so file changes and index changes succeed or fail together. DeleteKey and
 * DeleteApp both end in UnlinkApp when an application has no keys left; its unit and edit then
 * nest inside theirs. The steps mend a live chain index by hand as they change the chains.
 */
#include "profile/store/record_delete.h"

#include "profile/store/chain_lookup.h"
#include "profile/store/record_find.h"
#include "profile/store/record_release.h"
#include "profile/store/space_allocator.h"
#include "profile/store/store_links.h"
#include "profile/store/store_state.h"
#include "profile/store/store_unit.h"

namespace profkit {

static bool DeleteKeySteps(HostFile file, const char* appName, const char* keyName) {
  StoreState& st = Store();
  st.statusWord = PRF_OK;
  if (appName == nullptr || keyName == nullptr) {
    st.statusWord = PRF_INVALID_PARAMETER;
    return false;
  }
  AppRecord app;
  uint32_t appOffset = 0;
  uint32_t fileEnd = 0;
  if (!FindApp(file, appName, &app, &appOffset, &fileEnd) || app.firstKey == 0) return false;

  ChainGuard guard = MakeChainGuard(fileEnd, KEY_RECORD_SIZE);
  uint32_t prev = 0;
  uint32_t at = app.firstKey;
  KeyRecord key;
  for (;;) {
    if (!ChainStep(guard, at) || !ReadKeyRecord(file, at, key)) return false;
    if (NameMatches(file, keyName, key.nameLength, key.nameOffset, fileEnd)) break;
    // NameMatches returns false both for a different name and for a failed read. It clears the
    // status word on entry, so a code here means the read failed and the walk must stop.
    if (st.statusWord != PRF_OK) return false;
    if (key.nextKey == 0) {
      st.statusWord = PRF_NOT_FOUND;
      return false;
    }
    prev = at;
    at = key.nextKey;
  }

  // The blocks go back while the chain still points at them. A failure from here on is undone by
  // the enclosing unit, and the relinking below works from the local copy in key, not from the
  // freed record.
  if (!ReleaseKeyName(file, key) || !ReleaseKeyData(file, key) ||
      !FreeSpace(file, at, KEY_RECORD_SIZE)) {
    return false;
  }
  // Null when no index is built. The edit opened by DeleteKey keeps a built one live although the
  // releases above have already changed the image.
  if (ChainIndex* ix = LiveChainIndex(file); ix != nullptr) {
    if (auto kx = ix->keys.find(appOffset); kx != ix->keys.end()) {
      std::string_view name;
      if (IndexableName(keyName, &name)) {
        if (auto it = kx->second.names.find(name);
            it != kx->second.names.end() && it->second == at) {
          kx->second.names.erase(it);
        }
      }
      // Removing the last record makes its predecessor the tail; prev is 0 if it was also the
      // first, which is the index's value for an empty chain.
      if (key.nextKey == 0) kx->second.tail = prev;
    }
  }
  if (prev != 0) {
    KeyRecord p;
    if (!ReadKeyRecord(file, prev, p)) return false;
    p.nextKey = key.nextKey;
    return WriteKeyRecord(file, prev, p);
  }
  app.firstKey = key.nextKey;
  // The emptied application is not written back first: UnlinkApp finds the record again by name
  // and never follows its firstKey.
  if (app.firstKey == 0) return UnlinkApp(file, appName);
  return WriteAppRecord(file, appOffset, app);
}

bool DeleteKey(HostFile file, const char* appName, const char* keyName) {
  StoreUnit unit;
  IndexedEdit edit(file);
  // The steps run first, then Done stamps or drops the index, then Finish settles the unit with
  // the same result.
  return unit.Finish(edit.Done(DeleteKeySteps(file, appName, keyName)));
}

static bool DeleteAppSteps(HostFile file, const char* appName) {
  StoreState& st = Store();
  st.statusWord = PRF_OK;
  if (appName == nullptr) {
    st.statusWord = PRF_INVALID_PARAMETER;
    return false;
  }
  AppRecord app;
  uint32_t appOffset = 0;
  uint32_t fileEnd = 0;
  if (!FindApp(file, appName, &app, &appOffset, &fileEnd)) return false;
  ChainGuard guard = MakeChainGuard(fileEnd, KEY_RECORD_SIZE);
  for (uint32_t at = app.firstKey; at != 0;) {
    KeyRecord key;
    if (!ChainStep(guard, at) || !ReadKeyRecord(file, at, key)) return false;
    if (!FreeSpace(file, key.nameOffset, key.nameLength) ||
        !FreeSpace(file, key.dataOffset, key.dataCapacity) ||
        !FreeSpace(file, at, KEY_RECORD_SIZE)) {
      return false;
    }
    // The link comes from the local copy, since the record's own space has just been given back.
    at = key.nextKey;
  }
  app.firstKey = 0;
  // Written before UnlinkApp so that the record no longer points at the freed keys while it is
  // being removed.
  if (!WriteAppRecord(file, appOffset, app)) return false;
  return UnlinkApp(file, appName);
}

bool DeleteApp(HostFile file, const char* appName) {
  StoreUnit unit;
  IndexedEdit edit(file);
  return unit.Finish(edit.Done(DeleteAppSteps(file, appName)));
}

static bool UnlinkAppSteps(HostFile file, const char* appName) {
  StoreState& st = Store();
  st.statusWord = PRF_OK;
  if (appName == nullptr) {
    st.statusWord = PRF_INVALID_PARAMETER;
    return false;
  }
  ProfileHeader h;
  if (!ReadHeader(file, h)) return false;
  ChainGuard guard = MakeChainGuard(h.fileEnd, APP_RECORD_SIZE);
  uint32_t prev = 0;
  uint32_t at = h.firstApp;
  AppRecord app;
  for (;;) {
    if (at == 0) return true;  // not there: nothing to do
    if (!ChainStep(guard, at) || !ReadAppRecord(file, at, app)) return false;
    if (NameMatches(file, appName, app.nameLength, app.nameOffset, h.fileEnd)) break;
    if (st.statusWord != PRF_OK) return false;
    prev = at;
    at = app.nextApp;
  }
  if (!FreeSpace(file, app.nameOffset, app.nameLength) || !FreeSpace(file, at, APP_RECORD_SIZE)) {
    return false;
  }
  if (ChainIndex* ix = LiveChainIndex(file); ix != nullptr) {
    std::string_view name;
    if (IndexableName(appName, &name)) {
      if (auto it = ix->apps.find(name); it != ix->apps.end() && it->second == at) {
        ix->apps.erase(it);
      }
    }
    // Drops the whole key index of this application. DeleteApp relies on it, as it frees keys
    // without mending their index, and a later application record placed at the same offset must
    // not inherit the old names.
    ix->keys.erase(at);
    if (app.nextApp == 0) ix->appTail = prev;
  }
  // With no predecessor the chain starts in the file header, so that link is changed instead of a
  // record's.
  if (prev == 0) {
    h.firstApp = app.nextApp;
    return WriteChainHeader(file, h);
  }
  AppRecord p;
  if (!ReadAppRecord(file, prev, p)) return false;
  p.nextApp = app.nextApp;
  return WriteAppRecord(file, prev, p);
}

bool UnlinkApp(HostFile file, const char* appName) {
  StoreUnit unit;
  IndexedEdit edit(file);
  return unit.Finish(edit.Done(UnlinkAppSteps(file, appName)));
}

}  // namespace profkit
