// The four records of the classic profile file, with their byte layouts.
//
// A profile file is a small heap: fixed-size records that point at each other and at
// separately stored names and values by absolute 32-bit file offsets (0 = none; offset 0 is
// the header, so no block starts there). All integers are little-endian, records are packed
// and may start at any byte. Names are stored with their NUL and every stored name length
// counts it. docs/format.md describes the format as a whole.
//
// Encode writes exactly the record's size in bytes to out; Decode reads exactly that many
// from in. Both are pure; the caller owns the buffers. Every reader and writer of the
// format (the profile store, the host's profile services, the converter, prftool) takes the
// layouts from here; classic_walk.h follows the chains of a whole image.
#pragma once

#include <cstdint>

namespace profkit {

constexpr uint32_t PROFILE_HEADER_SIZE = 20;
// The largest file a profile can be: its offsets, fileEnd among them, are 32 bits.
constexpr uint64_t PROFILE_MAX_FILE_BYTES = 0xFFFFFFFFull;
constexpr uint32_t APP_RECORD_SIZE = 20;
constexpr uint32_t KEY_RECORD_SIZE = 24;
constexpr uint32_t FREE_DESCRIPTOR_SIZE = 13;
constexpr uint32_t PROFILE_SIGNATURE = 0xFFFFFFFFu;

// The allocator's part of the header: bytes 8..19.
constexpr uint32_t SPACE_HEADER_OFFSET = 8;
constexpr uint32_t SPACE_HEADER_SIZE = 12;
// The chain part of the header: bytes 0..7 (signature, firstApp).
constexpr uint32_t CHAIN_HEADER_SIZE = 8;

// Offsets of single fields inside their record, for reports that name the field at fault
// and for writers that patch one link once the record it names is placed. Every record's
// link to the next one of its chain is its first field (offset 0).
constexpr uint32_t HEADER_FIRST_APP = 4;
constexpr uint32_t HEADER_FILE_END = 8;
constexpr uint32_t HEADER_FREE_BYTES = 12;
constexpr uint32_t HEADER_FIRST_FREE = 16;
constexpr uint32_t CHAIN_NEXT = 0;
constexpr uint32_t APP_FIRST_KEY = 4;
constexpr uint32_t APP_NAME_CAPACITY = 12;
constexpr uint32_t APP_NAME_LENGTH = 14;
constexpr uint32_t KEY_NAME_CAPACITY = 8;
constexpr uint32_t KEY_NAME_LENGTH = 10;
constexpr uint32_t KEY_DATA_CAPACITY = 16;
constexpr uint32_t KEY_DATA_LENGTH = 18;
constexpr uint32_t KEY_DATA_OFFSET = 20;

// ProfileHeader, 20 bytes at offset 0.
//   OFFSET SIZE  FIELD      DESCRIPTION
//   0      4     signature  0xFFFFFFFF; written at creation, never examined
//   4      4     firstApp   first application record, 0 when there is none
//   8      4     fileEnd    length of the file; new space is appended here
//   12     4     freeBytes  sum of blockSize over the non-empty free descriptors
//   16     4     firstFree  first free-block descriptor, 0 when the free list is empty
struct ProfileHeader {
  uint32_t signature = PROFILE_SIGNATURE;
  uint32_t firstApp = 0;
  uint32_t fileEnd = PROFILE_HEADER_SIZE;
  uint32_t freeBytes = 0;
  uint32_t firstFree = 0;
};

// AppRecord, 20 bytes.
//   0      4     nextApp       next application, 0 for the last
//   4      4     firstKey      first key record, 0 when the application has no keys
//   8      4     reserved      always written as 0
//   12     2     nameCapacity  size of the name block
//   14     2     nameLength    length of the name with its NUL
//   16     4     nameOffset    offset of the name bytes
struct AppRecord {
  uint32_t nextApp = 0;
  uint32_t firstKey = 0;
  uint32_t reserved = 0;
  uint16_t nameCapacity = 0;
  uint16_t nameLength = 0;
  uint32_t nameOffset = 0;
};

// KeyRecord, 24 bytes.
//   0      4     nextKey       next key of the same application, 0 for the last
//   4      4     reserved      0 at creation, left as found afterwards
//   8      2     nameCapacity  size of the key name block
//   10     2     nameLength    length of the key name with its NUL
//   12     4     nameOffset    offset of the key name bytes
//   16     2     dataCapacity  size of the value block; 0 when none was ever allocated
//   18     2     dataLength    current length of the value (0..dataCapacity)
//   20     4     dataOffset    offset of the value bytes; 0 when no block was ever allocated
struct KeyRecord {
  uint32_t nextKey = 0;
  uint32_t reserved = 0;
  uint16_t nameCapacity = 0;
  uint16_t nameLength = 0;
  uint32_t nameOffset = 0;
  uint16_t dataCapacity = 0;
  uint16_t dataLength = 0;
  uint32_t dataOffset = 0;
};

// FreeDescriptor, 13 bytes (the flag byte is not padded).
//   0      4     nextFree    next descriptor on the free list, 0 for the last
//   4      4     blockStart  offset of the free block; 0 when the descriptor is empty
//   8      4     blockSize   size of the free block; 0 when the descriptor is empty
//   12     1     isEmpty     0: describes a free block; 1: describes nothing, may be reused
// A descriptor "sits in front of its block" when blockStart = its own offset + 13.
struct FreeDescriptor {
  uint32_t nextFree = 0;
  uint32_t blockStart = 0;
  uint32_t blockSize = 0;
  uint8_t isEmpty = 0;
};

// fileEnd, freeBytes, firstFree: the 12 header bytes the allocator reads and writes back.
struct SpaceHeader {
  uint32_t fileEnd = PROFILE_HEADER_SIZE;
  uint32_t freeBytes = 0;
  uint32_t firstFree = 0;
};

void EncodeProfileHeader(const ProfileHeader& h, uint8_t* out);
ProfileHeader DecodeProfileHeader(const uint8_t* in);
void EncodeSpaceHeader(const SpaceHeader& h, uint8_t* out);
SpaceHeader DecodeSpaceHeader(const uint8_t* in);
void EncodeAppRecord(const AppRecord& r, uint8_t* out);
AppRecord DecodeAppRecord(const uint8_t* in);
void EncodeKeyRecord(const KeyRecord& r, uint8_t* out);
KeyRecord DecodeKeyRecord(const uint8_t* in);
void EncodeFreeDescriptor(const FreeDescriptor& d, uint8_t* out);
FreeDescriptor DecodeFreeDescriptor(const uint8_t* in);

}  // namespace profkit
