// Convert: builds the classic profile image (classic_layout.h) of a profile in the newer
// record-tagged format (newer_format.h), in memory.
//
// The input (borrowed, inSize bytes) must start with the magic, then hold an APPN record,
// each followed by its KEYV records, ending exactly at the end of the input. Names are
// copied with their NUL, at most nameLength bytes and stopping after the first NUL; a lead
// byte of a double-byte character (by nls) that would be the last byte copied is stored as a
// blank. A key whose record carries no value bytes gets an empty value (length and capacity
// 0, dataOffset 0: no value block, as for a key that never had a value); so does a key with
// a value length of 0.
//
// The output buffer (borrowed, outSize bytes) need not be zeroed; every byte up to the
// returned length is written. Convert never writes at or past out + outSize: a buffer of
// ConvertBound(inSize) bytes always suffices. Input and output either do not overlap or
// share one buffer as ConvertInPlace arranges it; no other overlap is allowed.
//
// Result: the output length (at least 20), or 0 when the input cannot be converted, with
// the reason in *report when report is given; the output bytes are then unspecified.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/nls.h"

enum class ConvertFault {
  kNone,
  kBadMagic,      // no magic 0xAABBCCDD at offset 0
  kWrongTag,      // a record of another tag where an application must start
  kTruncated,     // a record runs past the end of the input
  kNameTooLong,   // a name the classic 16-bit length cannot hold
  kValueTooLong,  // a value the classic 16-bit length cannot hold
  kTooLarge,      // the output would pass the 32-bit offsets of the classic format
  kOutputFull,    // the output buffer is smaller than the output
};

struct ConvertReport {
  ConvertFault fault = ConvertFault::kNone;
  uint64_t offset = 0;  // input offset of the record at fault
  uint32_t tag = 0;     // its tag word (kWrongTag)
  uint32_t length = 0;  // the length that is too long (kNameTooLong, kValueTooLong)
};

// An output size no conversion of inSize input bytes exceeds: every application record
// grows by one byte (21 + N in, 22 + N out), every key record shrinks by three, and the
// 4-byte magic becomes the 20-byte header.
size_t ConvertBound(size_t inSize);

uint32_t Convert(const NlsInfo& nls, const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
                 ConvertReport* report = nullptr);

// Convert within one buffer, so that a large profile needs its memory once: the input fills
// the last inSize bytes of buffer, the output is built from its start. bufferSize must be
// at least ConvertBound(inSize), else the result is 0 with kOutputFull. The input bytes are
// consumed; on failure the buffer's contents are unspecified.
uint32_t ConvertInPlace(const NlsInfo& nls, uint8_t* buffer, size_t bufferSize, size_t inSize,
                        ConvertReport* report = nullptr);
