// Fuzz target: prftool's reader of a whole classic profile (ReadProfileContents) on
// arbitrary file bytes, followed by both dump forms and a look-up of what it found, by the
// contents and by get's path-only lookup (LookUpValue).
//
// Whatever the bytes hold, the walk and the lookup end without touching memory outside
// their buffers (built with sanitizers). A failed walk names a reason and an offset inside
// the bytes. A walk that succeeds gives names and values no longer than the format's 16-bit
// lengths allow, and every key it lists is found again by FindValue and by LookUpValue
// (without a problem passed over) unless an earlier key of the same application bears the
// same name.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "access/profile_walk.h"
#include "prftool/views/dump_format.h"

using namespace profkit;

namespace {

constexpr size_t kMaxInput = 1 << 20;

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::string_view file(reinterpret_cast<const char*>(data), size);
  ProfileContents contents;
  Status walk = ReadProfileContents(file, &contents);
  // The lookup ends on any bytes; an absent key is the likeliest path through them.
  const ValueLookup absent = LookUpValue(file, "\x01", "\x01");
  Require(absent.path.ok() || absent.path.offset <= size);
  if (!walk.ok()) {
    Require(!walk.message.empty());
    Require(walk.offset <= size);
    return 0;
  }
  std::set<std::string> apps;
  for (const ProfileApp& app : contents) {
    Require(app.name.size() < 65535);
    bool firstOfName = apps.insert(app.name).second;
    std::set<std::string> keys;
    for (const ProfileKey& key : app.keys) {
      Require(key.name.size() < 65535 && key.value.size() <= 65535);
      if (!firstOfName || !keys.insert(key.name).second) continue;
      std::string found;
      Require(FindValue(contents, app.name, key.name, &found) && found == key.value);
      const ValueLookup lookup = LookUpValue(file, app.name, key.name);
      Require(lookup.path.ok() && lookup.passedOver.ok() && lookup.found && lookup.value == found);
    }
  }
  FormatDumpText(contents);
  FormatDumpJson(contents);
  return 0;
}
