/*
 * Walks the application chain of a classic profile and, inside it, each key chain, copying names
 * and values into ProfileContents. Walk holds the bytes, the read limit and the result; its checks
 * run before a record, name or value is read, and the first one to fail fixes the reason and
 * offset and ends the walk. FindValue then searches the copied contents and needs no file bytes.
 */
#include "prftool/profile_walk.h"

#include <unordered_set>

#include "profile/store/profile_records.h"

namespace {

struct Walk {
  std::string_view file;
  uint32_t limit = 0;  // bytes that may be read: min(fileEnd, file size)
  WalkResult result;

  // Returns false so that a check can record its fault and give up in one statement.
  bool Fail(uint32_t offset, std::string reason) {
    result.ok = false;
    result.offset = offset;
    result.reason = std::move(reason);
    return false;
  }
  // Compares size with the room left instead of adding it to offset, since a 32-bit sum could
  // wrap. With limit 100, offset 96 and size 8 fail because only 4 bytes remain.
  bool Inside(uint32_t offset, uint32_t size) const {
    return offset >= PROFILE_HEADER_SIZE && offset <= limit && size <= limit - offset;
  }
  const uint8_t* At(uint32_t offset) const {
    return reinterpret_cast<const uint8_t*>(file.data()) + offset;
  }
  // nameField is the offset of the record's nameLength field, for the report.
  bool Name(uint32_t nameField, uint16_t length, uint32_t offset, const char* what,
            std::string* name) {
    if (length == 0) return Fail(nameField, std::string(what) + " name length is 0");
    if (!Inside(offset, length)) {
      return Fail(nameField, std::string(what) + " name at " + std::to_string(offset) +
                                 " (length " + std::to_string(length) + ") lies outside the file");
    }
    // Safe to index only after Inside has passed and length is known not to be 0. The stored
    // length counts the NUL: length 4 gives a name of 3 characters.
    if (file[offset + length - 1] != '\0') {
      return Fail(offset, std::string(what) + " name does not end in NUL");
    }
    name->assign(file.substr(offset, length - 1u));
    return true;
  }
};

}  // namespace

WalkResult ReadProfileContents(std::string_view file, ProfileContents* contents) {
  contents->clear();
  Walk w;
  w.file = file;
  if (file.size() < PROFILE_HEADER_SIZE) {
    w.Fail(0, "shorter than the 20-byte profile header");
    return w.result;
  }
  const ProfileHeader header = DecodeProfileHeader(w.At(0));
  const uint64_t size = file.size();
  // A fileEnd below the header size is no error here, but then Inside refuses every record.
  w.limit = static_cast<uint32_t>(header.fileEnd < size ? header.fileEnd : size);

  std::unordered_set<uint32_t> seen;  // every record passed, so that no chain can loop
  uint32_t link = header.firstApp;
  uint32_t linkField = 4;  // where the link being followed is stored
  while (link != 0) {
    if (!w.Inside(link, APP_RECORD_SIZE)) {
      w.Fail(linkField, "application link " + std::to_string(link) + " lies outside the file");
      return w.result;
    }
    // Applications and keys share one set, so a key record reached from two applications also ends
    // the walk.
    if (!seen.insert(link).second) {
      w.Fail(linkField, "application chain loops back to " + std::to_string(link));
      return w.result;
    }
    const AppRecord app = DecodeAppRecord(w.At(link));
    ProfileApp shown;
    if (!w.Name(link + 14, app.nameLength, app.nameOffset, "application", &shown.name)) {
      return w.result;
    }
    uint32_t keyLink = app.firstKey;
    // As with linkField, a bad link is reported at the field that holds it: first the
    // application's firstKey, later the start of the previous key record.
    uint32_t keyField = link + 4;
    while (keyLink != 0) {
      if (!w.Inside(keyLink, KEY_RECORD_SIZE)) {
        w.Fail(keyField, "key link " + std::to_string(keyLink) + " lies outside the file");
        return w.result;
      }
      if (!seen.insert(keyLink).second) {
        w.Fail(keyField, "key chain loops back to " + std::to_string(keyLink));
        return w.result;
      }
      const KeyRecord key = DecodeKeyRecord(w.At(keyLink));
      ProfileKey shownKey;
      if (!w.Name(keyLink + 10, key.nameLength, key.nameOffset, "key", &shownKey.name)) {
        return w.result;
      }
      // An empty value keeps its key, and its dataOffset is not checked.
      if (key.dataLength != 0) {
        if (!w.Inside(key.dataOffset, key.dataLength)) {
          w.Fail(keyLink + 18, "value at " + std::to_string(key.dataOffset) + " (length " +
                                   std::to_string(key.dataLength) + ") lies outside the file");
          return w.result;
        }
        shownKey.value.assign(file.substr(key.dataOffset, key.dataLength));
      }
      shown.keys.push_back(std::move(shownKey));
      keyField = keyLink;
      keyLink = key.nextKey;
    }
    // Added only once its key chain is complete: after a failure, contents holds the applications
    // before the faulty one.
    contents->push_back(std::move(shown));
    linkField = link;
    link = app.nextApp;
  }
  w.result.ok = true;
  return w.result;
}

// A key with an empty value gives true and an empty string; when nothing is found, *value is left
// untouched.
bool FindValue(const ProfileContents& contents, std::string_view app, std::string_view key,
               std::string* value) {
  for (const ProfileApp& a : contents) {
    if (a.name != app) continue;
    for (const ProfileKey& k : a.keys) {
      if (k.name == key) {
        *value = k.value;
        return true;
      }
    }
    return false;  // the service looks only in the first application of that name
  }
  return false;
}
