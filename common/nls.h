// National-language information and the double-byte-aware text operations.
//
// NlsInfo describes the lead-byte ranges of one code page. With no ranges every operation
// is a plain byte operation; with ranges a lead byte and the byte after it form one
// character that is never split and whose second byte is never taken for an ASCII
// character (a backslash, a blank, a "."). Texts are NUL-terminated byte strings.
#pragma once

#include <cstddef>
#include <cstdint>

namespace profkit {

struct NlsInfo {
  uint16_t doubleByte = 0;                     // non-zero when leadRanges holds at least one range
  uint16_t country = 0;                        // country it was made for (0 = the current one)
  uint16_t codePage = 0;                       // code page it was made for
  uint8_t leadRanges[6] = {0, 0, 0, 0, 0, 0};  // up to two (first, last) pairs, then 0,0
};

// Fills info for a country and code page (0 = the process's current code page). A host
// range list that does not fit six bytes leaves the info single-byte.
void InitNls(uint16_t country, uint16_t codePage, NlsInfo* info);

bool IsLeadByte(const NlsInfo& info, uint8_t byte);

// Copies at most count bytes, stopping after the NUL; never splits a double-byte character
// (a lead byte with one byte of room left becomes a NUL; a lead byte is copied with the byte
// after it, and when that byte is the NUL the copy ends there). Adds no terminator when
// count runs out first.
void CopyChars(const NlsInfo& info, char* destination, const char* source, size_t count);
// The same, for the ranges of a code page (builds the info itself).
void CopyChars(uint16_t codePage, char* destination, const char* source, size_t count);

// Start of the character that begins before position. REQUIRES: position > textStart.
const char* PrevChar(const NlsInfo& info, const char* textStart, const char* position);

// First occurrence of a single-byte character, or nullptr; searching for NUL finds none.
const char* FindChar(const NlsInfo& info, const char* text, char byte);

}  // namespace profkit
