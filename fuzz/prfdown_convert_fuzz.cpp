// Fuzz target: the converter's Convert on arbitrary input bytes, as a newer-format profile.
//
// Each input is converted twice per code page (single-byte and one with double-byte
// ranges): into a separate heap block of exactly ConvertBound(size) bytes, so that a write
// past the bound meets the sanitizer's redzone, and within one such block the way the
// program does it (input at its end). Whatever the bytes hold:
//   - both conversions give the same result, the same bytes and the same reason;
//   - a refusal names a reason, never "output buffer too small", and an offset inside the
//     input;
//   - a conversion is at least the 20-byte header, at most the bound, and passes the
//     profile engine's structural check, with one padding byte per name as the only bytes
//     that belong to nothing. The only problem the check may report is a name that does
//     not end in NUL, which the converter copies from a record whose NUL byte holds
//     something else (the format's rule for a cut double-byte character stores a blank);
//   - prftool's reader walks every conversion whose names all end in NUL.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/nls.h"
#include "prfdown/convert.h"
#include "prftool/profile_walk.h"
#include "profile/store/store_check.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

void Require(bool condition) {
  if (!condition) std::abort();
}

bool EndsWith(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail.data(), tail.size()) == 0;
}

NlsInfo DoubleBytePage() {
  NlsInfo nls;
  InitNls(0, 932, &nls);  // lead bytes 0x81-0x9F and 0xE0-0xFC
  return nls;
}

void ConvertOnce(const NlsInfo& nls, const uint8_t* data, size_t size) {
  const size_t bound = ConvertBound(size);
  std::unique_ptr<uint8_t[]> out(new uint8_t[bound]);
  ConvertReport apart;
  uint32_t length = Convert(nls, data, size, out.get(), bound, &apart);

  std::unique_ptr<uint8_t[]> shared(new uint8_t[bound]);
  if (size != 0) std::memcpy(shared.get() + (bound - size), data, size);
  ConvertReport within;
  uint32_t sharedLength = ConvertInPlace(nls, shared.get(), bound, size, &within);

  Require(sharedLength == length);
  Require(within.fault == apart.fault && within.offset == apart.offset);
  if (length == 0) {
    Require(apart.fault != ConvertFault::kNone && apart.fault != ConvertFault::kOutputFull);
    Require(apart.offset <= size);
    return;
  }
  Require(apart.fault == ConvertFault::kNone);
  Require(length >= 20 && length <= bound);
  Require(std::memcmp(out.get(), shared.get(), length) == 0);

  CheckReport check = CheckProfileBytes(out.get(), length);
  Require(check.readable);
  bool namesEndInNul = true;
  for (const CheckProblem& problem : check.problems) {
    Require(EndsWith(problem.message, "name does not end in NUL"));
    namesEndInNul = false;
  }
  Require(check.unownedBytes == uint64_t{check.applications} + check.keys);
  Require(check.freeBlockBytes == 0 && check.descriptors == 0);

  if (namesEndInNul) {
    ProfileContents contents;
    WalkResult walk = ReadProfileContents(
        std::string_view(reinterpret_cast<const char*>(out.get()), length), &contents);
    Require(walk.ok);
    size_t keys = 0;
    for (const ProfileApp& app : contents) keys += app.keys.size();
    Require(contents.size() == check.applications && keys == check.keys);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  ConvertOnce(NlsInfo{}, data, size);
  ConvertOnce(DoubleBytePage(), data, size);
  return 0;
}
