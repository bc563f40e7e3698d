#include "profgen/module_lists.h"

#include <cstring>
#include <string>

#include "host/host_memory.h"
#include "profgen/diagnostics.h"
#include "profgen/engine_reason.h"
#include "profgen/list_failure.h"
#include "profgen/messages.h"
#include "profile/service/profile_service.h"

namespace profkit {

namespace {

constexpr const char* kApp = "SYS_DLLS";

struct ModuleListFix {
  const char* key;
  const char* const* added;    // nullptr-ended
  const char* const* removed;  // nullptr-ended
};

constexpr const char* kOneTimeAdded[] = {"TALVEKOR", nullptr};
constexpr const char* kOneTimeRemoved[] = {"DEFNI", "HOLMRAD", nullptr};
constexpr const char* kPerProcessAdded[] = {"GORUMA", nullptr};
constexpr const char* kNone[] = {nullptr};
constexpr const char* kLoadRemoved[] = {"VUK",     "PELT", "ZORNIV", "QUIRBELA",
                                        "MOSSEPI", "JAND", "DEFNI",  nullptr};

// In this order.
constexpr ModuleListFix kFixes[] = {
    {"LoadOneTime", kOneTimeAdded, kOneTimeRemoved},
    {"LoadPerProcess", kPerProcessAdded, kNone},
    {"Load", kNone, kLoadRemoved},
};

// Room the working copy has beyond the stored value: more than every add list needs (each
// name, its blank, the moved NUL) and the NUL of a list stored without one.
constexpr uint32_t kSlack = 20;

// Adds word at the end of the list of length *length (which counts its NUL), unless it is
// there already. True when it was added.
bool AddWord(char* list, uint32_t* length, uint32_t capacity, const char* word) {
  if (FindListWord(list, *length, word) >= 0) return false;
  const uint32_t n = static_cast<uint32_t>(std::strlen(word));
  uint32_t at = *length;
  if (at > 1) {
    list[at - 1] = ' ';  // the NUL becomes the separator
  } else {
    at = 0;  // an empty list: the name takes the place of the NUL
  }
  if (at + n + 1 > capacity) return false;  // never with the fixed tables and kSlack
  std::memcpy(list + at, word, n + 1);
  *length = at + n + 1;
  return true;
}

// Removes the first whole-word occurrence of word with one blank beside it: the one after
// it, else the one before it, else none. True when it was found.
bool RemoveWord(char* list, uint32_t* length, const char* word) {
  const ptrdiff_t found = FindListWord(list, *length, word);
  if (found < 0) return false;
  const uint32_t n = static_cast<uint32_t>(std::strlen(word));
  uint32_t from = static_cast<uint32_t>(found);
  uint32_t count = n;
  if (from + n < *length && list[from + n] == ' ') {
    count = n + 1;
  } else if (from != 0 && list[from - 1] == ' ') {
    from -= 1;
    count = n + 1;
  }
  std::memmove(list + from, list + from + count, *length - from - count);
  *length -= count;
  return true;
}

[[nodiscard]] int FixOneList(uint32_t profile, const ModuleListFix& fix) {
  uint32_t size = 0;
  if (QueryProfileSize(profile, kApp, fix.key, &size) == 0 || size == 0) return MSG_SUCCESS;
  HostBlock copy;
  if (!HostResizeBlock(copy, size + kSlack)) return MSG_SUCCESS;
  uint32_t got = size;
  if (QueryProfileData(profile, kApp, fix.key, copy.data(), &got) == 0) return MSG_SUCCESS;

  char* list = reinterpret_cast<char*>(copy.data());
  // A list stored without its NUL is taken whole: the NUL goes after its last byte, never
  // over it (that would cut the last name short).
  uint32_t length = size;
  if (list[size - 1] != '\0') list[length++] = '\0';
  bool changed = false;
  for (const char* const* w = fix.added; *w != nullptr; ++w) {
    changed |= AddWord(list, &length, size + kSlack, *w);
  }
  for (const char* const* w = fix.removed; *w != nullptr; ++w) {
    changed |= RemoveWord(list, &length, *w);
  }
  if (!changed) return MSG_SUCCESS;
  ClearEngineReason();
  if (WriteProfileData(profile, kApp, fix.key, list, length) == 0 && ListFailureIsFault()) {
    return ListFailure(MSG_INI_ERROR, std::string(ProfilePathOfRun()) +
                                          ": cannot write back the module list \"" + fix.key +
                                          "\" of application \"" + kApp + "\"");
  }
  return MSG_SUCCESS;
}

}  // namespace

ptrdiff_t FindListWord(const char* list, size_t length, const char* word) {
  size_t p = 0;
  while (p < length) {
    while (p < length && list[p] == ' ') ++p;
    const size_t start = p;
    size_t i = 0;
    while (p < length && word[i] != '\0' && list[p] == word[i] && list[p] != '\0') {
      ++p;
      ++i;
    }
    const bool atEnd = p >= length || list[p] == ' ' || list[p] == '\0';
    if (word[i] == '\0' && atEnd && p > start) return static_cast<ptrdiff_t>(start);
    while (p < length && list[p] != ' ') ++p;
  }
  return -1;
}

int FixModuleLists(uint32_t profile) {
  for (const ModuleListFix& fix : kFixes) {
    if (const int ended = FixOneList(profile, fix)) return ended;
  }
  return MSG_SUCCESS;
}

}  // namespace profkit
