#include "profile/store/record_list.h"

#include "profile/store/record_find.h"
#include "profile/store/store_io.h"
#include "profile/store/store_links.h"
#include "profile/store/store_state.h"

namespace profkit {

namespace {

bool EmptyList(uint8_t* out, uint16_t* size) {
  if (*size < 2) {
    Store().statusWord = PRF_INVALID_PARAMETER;
    return false;
  }
  out[0] = 0;
  out[1] = 0;
  *size = 1;
  return true;
}

// One stored name of the chain: where it is and how long.
struct NameRef {
  uint32_t next = 0;
  uint16_t length = 0;
  uint32_t offset = 0;
};

bool ReadNameRef(HostFile file, uint32_t at, bool keys, NameRef& ref) {
  if (keys) {
    KeyRecord k;
    if (!ReadKeyRecord(file, at, k)) return false;
    ref = {k.nextKey, k.nameLength, k.nameOffset};
  } else {
    AppRecord a;
    if (!ReadAppRecord(file, at, a)) return false;
    ref = {a.nextApp, a.nameLength, a.nameOffset};
  }
  return true;
}

// Copies the names along a chain starting at first into out (S = *size bytes).
bool ListChain(HostFile file, uint32_t first, bool keys, uint32_t fileEnd, uint8_t* out,
               uint16_t* size) {
  const uint16_t s = *size;
  uint16_t r = s;
  ChainGuard guard = MakeChainGuard(fileEnd, keys ? KEY_RECORD_SIZE : APP_RECORD_SIZE);
  for (uint32_t at = first; at != 0 && r != 0;) {
    NameRef ref;
    if (!ChainStep(guard, at) || !ReadNameRef(file, at, keys, ref)) {
      *size = 0;
      return false;
    }
    const uint16_t n = ref.length < r ? ref.length : r;
    if (ref.offset != 0 && ref.length >= 2 && n < 2) {
      // One byte left and a name still to list: the list does not fit. (Skipping the name
      // would end the list with its final NUL and report a shortened list as complete.)
      r = 0;
      break;
    }
    if (ref.offset != 0 && n >= 2) {
      if (!CheckBlock(ref.offset, n, fileEnd) || !StoreRead(file, ref.offset, out + (s - r), n)) {
        *size = 0;
        return false;
      }
      r = static_cast<uint16_t>(r - n);
    }
    at = ref.next;
  }
  if (r == 0) {
    *size = 0;
    Store().statusWord = PRF_BUFFER_TOO_SMALL;
    return false;
  }
  out[s - r] = 0;
  *size = static_cast<uint16_t>(s - r);
  return true;
}

// Sum of the stored name lengths along a chain plus one. A sum that does not fit the 16-bit
// result is no size at all: 0 with PRF_BUFFER_TOO_SMALL, never the low 16 bits, which would
// read as a small list.
uint16_t ChainNamesSize(HostFile file, uint32_t first, bool keys, uint32_t fileEnd) {
  uint64_t sum = 0;
  ChainGuard guard = MakeChainGuard(fileEnd, keys ? KEY_RECORD_SIZE : APP_RECORD_SIZE);
  for (uint32_t at = first; at != 0;) {
    NameRef ref;
    if (!ChainStep(guard, at) || !ReadNameRef(file, at, keys, ref)) return 0;
    sum += ref.length;
    at = ref.next;
  }
  if (sum + 1 > UINT16_MAX) {
    Store().statusWord = PRF_BUFFER_TOO_SMALL;
    return 0;
  }
  return static_cast<uint16_t>(sum + 1);
}

}  // namespace

bool ListAppNames(HostFile file, void* buffer, uint16_t* size) {
  StoreState& st = Store();
  st.statusWord = PRF_OK;
  if (size == nullptr || (buffer == nullptr && *size != 0)) {
    st.statusWord = PRF_INVALID_PARAMETER;
    return false;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  ProfileHeader h;
  if (!ReadHeader(file, h)) {
    *size = 0;
    return false;
  }
  if (h.firstApp == 0) return EmptyList(out, size);
  return ListChain(file, h.firstApp, false, h.fileEnd, out, size);
}

bool ListKeyNames(HostFile file, const char* appName, void* buffer, uint16_t* size) {
  StoreState& st = Store();
  st.statusWord = PRF_OK;
  if (appName == nullptr || size == nullptr || (buffer == nullptr && *size != 0)) {
    st.statusWord = PRF_INVALID_PARAMETER;
    return false;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  AppRecord app;
  uint32_t appOffset = 0;
  uint32_t fileEnd = 0;
  if (!FindApp(file, appName, &app, &appOffset, &fileEnd)) {
    if (st.statusWord != PRF_OK) {
      *size = 0;
      return false;
    }
    if (!EmptyList(out, size)) return false;
    st.statusWord = PRF_NOT_FOUND;
    return false;
  }
  if (app.firstKey == 0) return EmptyList(out, size);
  return ListChain(file, app.firstKey, true, fileEnd, out, size);
}

uint16_t AppNamesSize(HostFile file) {
  Store().statusWord = PRF_OK;
  ProfileHeader h;
  if (!ReadHeader(file, h) || h.firstApp == 0) return 0;
  return ChainNamesSize(file, h.firstApp, false, h.fileEnd);
}

uint16_t KeyNamesSize(HostFile file, const char* appName) {
  StoreState& st = Store();
  st.statusWord = PRF_OK;
  if (appName == nullptr) {
    st.statusWord = PRF_INVALID_PARAMETER;
    return 0;
  }
  AppRecord app;
  uint32_t appOffset = 0;
  uint32_t fileEnd = 0;
  if (!FindApp(file, appName, &app, &appOffset, &fileEnd) || app.firstKey == 0) return 0;
  return ChainNamesSize(file, app.firstKey, true, fileEnd);
}

}  // namespace profkit
