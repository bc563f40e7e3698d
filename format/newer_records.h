// The newer, record-tagged profile format: its constants, record decoders and the encoders
// of a record's fixed part, for the converter, the host's profile services and prftool.
//
// All integers are little-endian 32-bit. A file is the magic 0xAABBCCDD (bytes DD CC BB AA)
// followed by records, one after another, up to the end of the file:
//
//   APPN record: starts an application             KEYV record: one key of the last APPN
//   offset width                                   offset width
//    0      4   tag "APPN" (0x4E505041)             0      4   tag "KEYV" (0x5659454B)
//    4     12   not used (written as 0)             4      8   not used (written as 0)
//   16      4   name length N, without the NUL     12      4   value length V
//   20    N+1   the name and its NUL               16      4   no-data: 0 when the V value
//   size 21 + N                                                bytes follow the name
//                                                  20      4   not used (written as 0)
//                                                  24      4   key name length K, no NUL
//                                                  28    K+1   the key name and its NUL
//                                                  29+K    V   the value (no-data 0 only)
//                                                  size 29 + K (+ V when no-data is 0)
//
// The decoders below look at one record at a given position of a borrowed input buffer and
// check it against the end of the input and against what the classic format can hold:
// a name of at most 65534 bytes (65535 with its NUL) and a value of at most 65535 bytes.
// They never read outside the buffer. On a fault the lengths read before it are set (so a
// too-long length can be reported), and so is the record's size once its fixed part was
// there (so a reader holding part of the input knows how much more the record needs); the
// rest of the out record is unspecified. The largest record the checks let through is
// NEWER_MAX_RECORD bytes. A name is read as stored; whether it must end in NUL, or may be
// empty, is the reader's rule.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/le_bytes.h"

namespace profkit {

inline constexpr uint32_t NEWER_MAGIC = 0xAABBCCDDu;
inline constexpr uint32_t NEWER_TAG_APPN = 0x4E505041u;  // "APPN"
inline constexpr uint32_t NEWER_TAG_KEYV = 0x5659454Bu;  // "KEYV"
inline constexpr size_t NEWER_APPN_FIXED = 20;           // bytes before the name
inline constexpr size_t NEWER_KEYV_FIXED = 28;
inline constexpr uint32_t NEWER_MAX_NAME = 65534;   // classic name length is 16-bit with NUL
inline constexpr uint32_t NEWER_MAX_VALUE = 65535;  // classic value length is 16-bit
inline constexpr size_t NEWER_MAX_RECORD = NEWER_KEYV_FIXED + NEWER_MAX_NAME + 1 + NEWER_MAX_VALUE;

enum class NewerTag {
  kApp,
  kKey,
  kOther,      // four bytes of another tag
  kTruncated,  // fewer than four bytes left
};

enum class NewerFault {
  kNone,
  kTruncated,     // the record runs past the end of the input
  kNameTooLong,   // N or K above NEWER_MAX_NAME
  kValueTooLong,  // V above NEWER_MAX_VALUE with the value bytes present
};

struct NewerApp {
  size_t nameStart = 0;     // offset of the name in the input
  uint32_t nameLength = 0;  // N, without the NUL
  size_t size = 0;          // bytes of the whole record
};

struct NewerKey {
  size_t nameStart = 0;
  uint32_t nameLength = 0;   // K, without the NUL
  bool hasValue = false;     // the no-data field is 0
  size_t valueStart = 0;     // offset of the value bytes when hasValue
  uint32_t valueLength = 0;  // V as stored (also when !hasValue)
  size_t size = 0;
};

// True when the input starts with the magic.
bool HasNewerMagic(const uint8_t* in, size_t size);

// Kind of the record at pos (pos < size); *raw receives the tag word when four bytes exist.
inline NewerTag PeekNewerTag(const uint8_t* in, size_t size, size_t pos, uint32_t* raw) {
  if (pos > size || size - pos < 4) return NewerTag::kTruncated;
  uint32_t tag = GetU32(in + pos);
  if (raw != nullptr) *raw = tag;
  if (tag == NEWER_TAG_APPN) return NewerTag::kApp;
  if (tag == NEWER_TAG_KEYV) return NewerTag::kKey;
  return NewerTag::kOther;
}

// Decode the record at pos, whose tag the caller has seen to be "APPN" or "KEYV".
NewerFault DecodeNewerApp(const uint8_t* in, size_t size, size_t pos, NewerApp* app);
NewerFault DecodeNewerKey(const uint8_t* in, size_t size, size_t pos, NewerKey* key);

// The fixed part of a record at out (NEWER_APPN_FIXED or NEWER_KEYV_FIXED bytes), the fields
// not used written as 0; the caller writes the name, its NUL and the value after it.
void EncodeNewerApp(uint8_t* out, uint32_t nameLength);
void EncodeNewerKey(uint8_t* out, uint32_t nameLength, uint32_t valueLength, bool hasValue);

}  // namespace profkit
