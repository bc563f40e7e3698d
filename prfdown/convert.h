// Convert: builds the classic profile (format/classic_records.h) of a profile in the newer
// record-tagged format (format/newer_records.h), in one pass front to back.
//
// The classic file is written in one piece, strictly in input order:
//
//   header, then per application: AppRecord, name, one 0 byte,
//                then per key:     KeyRecord, key name, one 0 byte, value
//
// Lengths count a name's NUL but not the 0 byte after it; capacities equal lengths; the
// reserved fields are 0 and there is never a free list. The profile store reads such files
// by the same rules as its own.
//
// The input must start with the magic, then hold an APPN record, each followed by its KEYV
// records, ending exactly at the end of the input. Names are copied with their NUL, at most
// nameLength bytes and stopping after the first NUL; a lead byte of a double-byte character
// (by nls) that would be the last byte copied is stored as a blank. A name whose bytes
// (NUL slot included) hold no NUL would be stored without one, which no reader of the
// classic format accepts: such a record is refused (kNameWithoutNul). A key whose record
// carries no value bytes gets an empty value (length and capacity 0, dataOffset 0: no value
// block, as for a key that never had a value); so does a key with a value length of 0.
//
// ConvertStream reads through an InputWindow and writes through OutputPieces, so that
// memory stays bounded whatever the size: each record is held whole (at most
// NEWER_MAX_RECORD bytes) with the tag of the record after it, which fixes its own links;
// an application's nextApp and the header's fileEnd are set once known (OutputPieces
// patches them). The conversion runs to the end of the input or to the first fault, also
// after the output's writer failed, so that a fault of the input is always found; the
// output is complete only when the result is true and the writer did not fail.
//
// Convert does the same with the input and the output held in memory: the output buffer
// (borrowed, outSize bytes) need not be zeroed; every byte up to the returned length is
// written. It never writes at or past out + outSize: a buffer of ConvertBound(inSize)
// bytes always suffices. Input and output must not overlap.
//
// Result: true / the output length (at least 20), or false / 0 when the input cannot be
// converted, with the reason in *report when report is given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/nls.h"
#include "prfdown/input_window.h"
#include "prfdown/output_pieces.h"

namespace profkit {

enum class ConvertFault {
  kNone,
  kBadMagic,        // no magic 0xAABBCCDD at offset 0
  kWrongTag,        // a record of another tag where an application must start
  kTruncated,       // a record runs past the end of the input
  kNameTooLong,     // a name the classic 16-bit length cannot hold
  kValueTooLong,    // a value the classic 16-bit length cannot hold
  kNameWithoutNul,  // a name whose bytes hold no NUL
  kTooLarge,        // the output would pass the 32-bit offsets of the classic format
  kOutputFull,      // the output buffer is smaller than the output
  kReadFailed,      // the input window could not be filled (its error says why)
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

// The most output bytes one record claims at once: a key record, its longest name and
// padding, and its longest value. OutputPieces with a writer needs this much over two
// pieces.
inline constexpr size_t CONVERT_MAX_CLAIM = 24 + 65535 + 1 + 65535;
// The most input bytes the conversion needs at once: a whole record and the next tag.
// An InputWindow needs this much over a read piece.
inline constexpr size_t CONVERT_MAX_NEED = 28 + 65535 + 65535 + 4;

bool ConvertStream(const NlsInfo& nls, InputWindow* in, OutputPieces* out, ConvertReport* report);

uint32_t Convert(const NlsInfo& nls, const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
                 ConvertReport* report = nullptr);

}  // namespace profkit
