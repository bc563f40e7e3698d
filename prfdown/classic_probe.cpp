/*
 * Sorts a file without the newer magic by running the cheapest tests first, each making the next
 * one possible: four bytes decide the signature, the length must cover a header and stay under the
 * size cap, and only then is the file loaded into one block. On that block the header's fileEnd,
 * the record chains and the free list are checked in turn. The first test that fails fixes the
 * verdict and its wording.
 */
#include "prfdown/classic_probe.h"

#include "format/classic_records.h"
#include "format/classic_walk.h"
#include "format/le_bytes.h"
#include "host/host_error_name.h"
#include "host/host_memory.h"
#include "host/host_profile.h"
#include "host/host_profile_classic.h"
#include "host/host_profile_model.h"

namespace profkit {

namespace {

constexpr const char kNoMagic[] =
    "not in the newer profile format (no magic 0xAABBCCDD at offset 0)";

NotNewerProbe Verdict(NotNewerKind kind, std::string reason) {
  return NotNewerProbe{kind, std::move(reason)};
}

// what is a bare clause set into the middle of the line, so it carries neither a capital nor a
// full stop.
NotNewerProbe Damaged(const std::string& what) {
  return Verdict(
      NotNewerKind::kDamagedClassic,
      "in the classic format, damaged: " + what + "; nothing converted (prftool check says more)");
}

// The whole file into block; false with *error set when it cannot be had.
bool ReadWhole(HostFile input, uint64_t size, HostRawBlock* block, HostError* error) {
  // The cast loses nothing, as the caller has already capped size at HOST_PROFILE_MAX_FILE.
  if (!HostAllocateRawBlock(*block, static_cast<size_t>(size))) {
    *error = HOST_NOT_ENOUGH_MEMORY;
    return false;
  }
  uint64_t done = 0;
  while (done < size) {
    uint32_t got = 0;
    const uint64_t left = size - done;
    // Asks for at most 1 MB at a time: 2,621,440 bytes take requests of 1,048,576, 1,048,576 and
    // 524,288. A short read is fine, since done advances by what arrived.
    const uint32_t ask =
        left > (uint32_t{1} << 20) ? uint32_t{1} << 20 : static_cast<uint32_t>(left);
    *error = HostReadAt(input, done, block->data() + done, ask, &got);
    if (*error != HOST_OK) return false;
    // Without this exit a read that succeeds with no bytes would repeat forever.
    if (got == 0) {
      *error = HOST_GEN_FAILURE;  // the file ended before its size
      return false;
    }
    done += got;
  }
  return true;
}

// The free list ends, every non-empty descriptor's block lies in [20, size) and freeBytes is
// the sum of their sizes.
bool FreeListHolds(const uint8_t* bytes, uint64_t size) {
  ClassicImage image;
  image.bytes = bytes;
  image.limit = size;
  // Needs the 20 header bytes, which the caller has made sure of.
  const ProfileHeader header = DecodeProfileHeader(bytes);
  uint64_t sum = 0;
  bool blocksInside = true;
  const ChainStop stop = WalkClassicChain(
      image, header.firstFree, HEADER_FIRST_FREE, FREE_DESCRIPTOR_SIZE,
      [&](uint32_t, uint32_t, const uint8_t* record) {
        const FreeDescriptor d = DecodeFreeDescriptor(record);
        // An empty descriptor adds nothing to the sum, and its block range is not looked at.
        if (d.isEmpty == 1) return true;
        if (d.isEmpty != 0 || d.blockSize == 0 || !image.Inside(d.blockStart, d.blockSize)) {
          blocksInside = false;
          return false;
        }
        // Summed in 64 bits, so a total cannot wrap round to match the 32-bit freeBytes. Blocks of
        // 40 and 24 bytes need freeBytes 64.
        sum += d.blockSize;
        return true;
      });
  return stop.end == ChainEnd::kEnd && blocksInside && sum == header.freeBytes;
}

}  // namespace

NotNewerProbe ProbeNotNewerFile(HostFile input, uint64_t size) {
  uint8_t first[4] = {};
  uint32_t got = 0;
  // Under four bytes nothing is read: got stays 0 and the length test below answers.
  HostError error = size >= 4 ? HostReadAt(input, 0, first, 4, &got) : HOST_OK;
  if (error != HOST_OK) {
    return Verdict(
        NotNewerKind::kUnreadable,
        std::string(kNoMagic) + "; cannot read it again to tell more: " + HostErrorName(error));
  }
  if (size < 4 || got < 4) {
    return Verdict(NotNewerKind::kNotAProfile, "not a profile: " + std::to_string(size) +
                                                   " bytes, too short for either format");
  }
  if (GetU32(first) != PROFILE_SIGNATURE) {
    return Verdict(NotNewerKind::kNotAProfile,
                   "not a profile: neither the newer format's magic 0xAABBCCDD nor the classic "
                   "signature 0xFFFFFFFF at offset 0");
  }
  if (size < PROFILE_HEADER_SIZE) {
    return Damaged(std::to_string(size) + " bytes, shorter than the 20-byte header");
  }
  if (size > HOST_PROFILE_MAX_FILE) {
    return Verdict(NotNewerKind::kUncheckedClassic,
                   "in the classic format by its signature (not checked: over " +
                       std::to_string(HOST_PROFILE_MAX_FILE >> 20) + " MB): nothing to do");
  }
  HostRawBlock block;
  if (!ReadWhole(input, size, &block, &error)) {
    return Verdict(
        NotNewerKind::kUnreadable,
        std::string(kNoMagic) + "; cannot read it again to tell more: " + HostErrorName(error));
  }
  const uint8_t* bytes = block.data();
  const uint32_t fileEnd = DecodeProfileHeader(bytes).fileEnd;
  // With fileEnd 500, a 499-byte file is reported as truncated with 1 byte missing; a 510-byte one
  // only as differing.
  if (fileEnd != size) {
    const std::string missing = fileEnd > size
                                    ? "; truncated, " + std::to_string(fileEnd - size) +
                                          (fileEnd - size == 1 ? " byte missing" : " bytes missing")
                                    : "";
    return Damaged("fileEnd " + std::to_string(fileEnd) + " differs from the file length " +
                   std::to_string(size) + missing);
  }
  // Only the decoder's status matters; the decoded data is dropped.
  HostProfileData data;
  if (DecodeClassicProfile(bytes, static_cast<size_t>(size), &data) != HostProfileStatus::kOk) {
    return Damaged("its applications and keys do not hold together");
  }
  if (!FreeListHolds(bytes, size)) return Damaged("its free list does not hold together");
  // The one verdict for which RunDown's outcome gets alreadyClassic set.
  return Verdict(NotNewerKind::kSoundClassic, "already in the classic format: nothing to do");
}

}  // namespace profkit
