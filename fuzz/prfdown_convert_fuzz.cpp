// Fuzz target: the converter's Convert on arbitrary input bytes, as a newer-format profile.
//
// Each input is converted twice per code page (single-byte and one with double-byte
// ranges): into a separate heap block of exactly ConvertBound(size) bytes, so that a write
// past the bound meets the sanitizer's redzone, and through the streaming path the way the
// program does it, in pieces small enough that records straddle reads and writes and links
// are patched after their piece was written. Whatever the bytes hold:
//   - both conversions give the same result, the same bytes and the same reason;
//   - a refusal names a reason, never "output buffer too small", and an offset inside the
//     input;
//   - a conversion is at least the 20-byte header, at most the bound, and passes the
//     profile engine's structural check without a problem, with one padding byte per name
//     as the only bytes that belong to nothing;
//   - prftool's reader walks every conversion.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "access/profile_walk.h"
#include "common/nls.h"
#include "prfdown/convert.h"
#include "profile/store/store_check.h"

using namespace profkit;

namespace {

constexpr size_t kMaxInput = 1 << 20;

void Require(bool condition) {
  if (!condition) std::abort();
}

// The program's way: a window read in pieces, the output written in pieces to a file held
// in memory. Returns the output length, 0 on refusal.
uint32_t ConvertInPieces(const NlsInfo& nls, const uint8_t* data, size_t size,
                         std::vector<uint8_t>* file, ConvertReport* report) {
  constexpr uint32_t kReadPiece = 61;
  constexpr size_t kWritePiece = 37;
  std::vector<uint8_t> window(kReadPiece + CONVERT_MAX_NEED);
  std::vector<uint8_t> buffer(2 * kWritePiece + CONVERT_MAX_CLAIM);
  size_t readAt = 0;
  InputWindow w;
  InitInputWindow(&w, window.data(), window.size(), kReadPiece, size,
                  [&](uint8_t* room, uint32_t n, uint32_t* got) {
                    *got = static_cast<uint32_t>(n < size - readAt ? n : size - readAt);
                    if (*got != 0) std::memcpy(room, data + readAt, *got);
                    readAt += *got;
                    return HOST_OK;
                  });
  OutputPieces o;
  InitOutputPieces(
      &o, buffer.data(), buffer.size(), kWritePiece,
      [&](const uint8_t* bytes, uint32_t n, uint32_t* stored) {
        file->insert(file->end(), bytes, bytes + n);
        *stored = n;
        return HOST_OK;
      },
      [&](uint64_t offset, const uint8_t* bytes, uint32_t n, uint32_t* stored) {
        Require(offset + n <= file->size());
        std::memcpy(file->data() + offset, bytes, n);
        *stored = n;
        return HOST_OK;
      });
  if (!ConvertStream(nls, &w, &o, report)) return 0;
  Require(FinishOutput(&o));
  Require(file->size() == OutputEnd(o));
  return static_cast<uint32_t>(file->size());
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

  std::vector<uint8_t> streamed;
  ConvertReport within;
  uint32_t streamedLength = ConvertInPieces(nls, data, size, &streamed, &within);

  Require(streamedLength == length);
  Require(within.fault == apart.fault && within.offset == apart.offset);
  if (length == 0) {
    Require(apart.fault != ConvertFault::kNone && apart.fault != ConvertFault::kOutputFull);
    Require(apart.offset <= size);
    return;
  }
  Require(apart.fault == ConvertFault::kNone);
  Require(length >= 20 && length <= bound);
  Require(std::memcmp(out.get(), streamed.data(), length) == 0);

  CheckReport check = CheckProfileBytes(out.get(), length);
  Require(check.readable);
  Require(check.problems.empty());
  Require(check.unownedBytes == uint64_t{check.applications} + check.keys);
  Require(check.freeBlockBytes == 0 && check.descriptors == 0);

  ProfileContents contents;
  Status walk = ReadProfileContents(
      std::string_view(reinterpret_cast<const char*>(out.get()), length), &contents);
  Require(walk.ok());
  size_t keys = 0;
  for (const ProfileApp& app : contents) keys += app.keys.size();
  Require(contents.size() == check.applications && keys == check.keys);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  ConvertOnce(NlsInfo{}, data, size);
  ConvertOnce(DoubleBytePage(), data, size);
  return 0;
}
