// Fuzz target: the host profile services' file reader on arbitrary bytes.
//
// The bytes are copied into a heap block of exactly their size, so that a read past the end
// meets the sanitizer's redzone. Whatever they hold:
//   - the reader accepts or refuses (kBadFormat), nothing else;
//   - an accepted profile holds only names the services accept and values within the limit,
//     and its names and values together are no larger than the input;
//   - it is written out in both formats, and each is read back to the same profile.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/host_memory.h"
#include "host/host_profile_classic.h"
#include "host/host_profile_file.h"
#include "host/host_profile_newer.h"

using namespace profkit;

namespace {

constexpr size_t kMaxInput = 1 << 20;

void Require(bool condition) {
  if (!condition) std::abort();
}

bool Same(const HostProfileData& a, const HostProfileData& b) {
  if (a.apps.size() != b.apps.size()) return false;
  for (size_t i = 0; i < a.apps.size(); ++i) {
    if (a.apps[i].name != b.apps[i].name || a.apps[i].keys.size() != b.apps[i].keys.size()) {
      return false;
    }
    for (size_t k = 0; k < a.apps[i].keys.size(); ++k) {
      if (a.apps[i].keys[k].name != b.apps[i].keys[k].name ||
          a.apps[i].keys[k].value != b.apps[i].keys[k].value) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(copy.get(), data, size);
  HostProfileData profile;
  HostProfileStatus status = DecodeProfileImage(copy.get(), size, &profile);
  Require(status == HostProfileStatus::kOk || status == HostProfileStatus::kBadFormat);
  if (status != HostProfileStatus::kOk) return 0;
  uint64_t held = 0;
  for (const auto& app : profile.apps) {
    Require(!app.name.empty() && app.name.size() <= HOST_PROFILE_MAX_NAME);
    Require(app.name.find('\0') == std::string::npos);
    held += app.name.size();
    for (const auto& key : app.keys) {
      Require(!key.name.empty() && key.name.size() <= HOST_PROFILE_MAX_NAME);
      Require(key.name.find('\0') == std::string::npos);
      Require(key.value.size() <= HOST_PROFILE_MAX_VALUE);
      held += key.name.size() + key.value.size();
    }
  }
  Require(held <= size);
  for (bool newer : {false, true}) {
    HostBlock out;
    Require((newer ? EncodeNewerProfile(profile, &out) : EncodeClassicProfile(profile, &out)) ==
            HostProfileStatus::kOk);
    HostProfileData back;
    Require(DecodeProfileImage(out.data(), out.size(), &back) == HostProfileStatus::kOk);
    Require(Same(profile, back));
  }
  return 0;
}
