// Program description records: turning a stored record of either form (DiskPrgRecord, or
// the older Pib190Record) into a ProgramInfo laid out in a caller's buffer, and a
// ProgramInfo into a DiskPrgRecord stored under a key. Layouts: description_record.h (the
// stored forms) and program_info_buffer.h (the buffer).
//
// Results are 0 or an error code (16-bit); callers treat every non-zero result as failure.
// Profile access goes through the profile API (QueryProfileSize, QueryProfileData,
// WriteProfileData), each call a locked request of its own. Temporary blocks are obtained
// through the host allocation seam and given back before the call returns.
#pragma once

#include <cstdint>

#include "proglist/program_info_buffer.h"

namespace profkit {

// Answer of ReadProgramInfo when the key does not exist (in both modes).
constexpr uint16_t PROGRAM_INFO_MISSING = 0xFFFF;

// Reads the description record application/key of profile.
//   *size == 0: size query. *size becomes the stored length + 6; buffer is not touched
//               (it may be null).
//   *size == N: fills buffer (N bytes) with the buffer form of a ProgramInfo: the fixed
//               part at offset 0, the strings from offset 64. From a DiskPrgRecord the
//               strings come in the order title, textA, textB, textC, textD, textList and
//               *size is not changed; from a Pib190Record in the order title, textA, textC,
//               textD, textList, textB, the list given its two final NULs and textB its NUL
//               when missing, and *size becomes the bytes used.
// Results:
//   0                        success
//   0xFFFF                   the key does not exist
//   PRF_INVALID_PARAMETER    size is null
//   PRF_PL_EMPTY_RECORD      the stored record has length 0
//   PRF_PL_NO_MEMORY         no temporary block for the record
//   PRF_PL_READ_FAILED       the record cannot be read
//   PRF_PL_BAD_FORMAT        an older record with a category other than 0..4, or N < 478
//                            for an older record; also any record whose header, spans or
//                            texts do not fit its stored length (never written here)
//   PRF_BUFFER_TOO_SMALL     N < 64 for a current record, or the strings do not fit N;
//                            what was placed before stays in the buffer
// REQUIRES: when *size != 0, buffer has *size bytes.
uint16_t ReadProgramInfo(uint32_t profile, const char* appName, const char* keyName,
                         uint8_t* buffer, uint32_t* size);

// The step of ReadProgramInfo after the record was read: fills buffer (*size bytes, not 0)
// from the length stored bytes of a record of either form, as described above. Results:
// 0, PRF_PL_BAD_FORMAT or PRF_BUFFER_TOO_SMALL. It reads only the record's bytes and
// writes only the buffer's, whatever the record holds.
uint16_t FillProgramInfo(const uint8_t* record, uint32_t length, uint8_t* buffer, uint32_t* size);

// Length of the DiskPrgRecord WriteProgramInfo builds for info: 58 + title length + 1,
// + length + 1 of each present textA..textD, + StringListLength(textList). A null title
// counts 0.
uint32_t ProgramRecordSize(const ProgramInfo& info);

// Stores info as a DiskPrgRecord under application/key. Strings are packed after the
// header in the order title, textA, textD, textB, textC, textList.
// Results:
//   0                        success
//   PRF_PL_NO_MEMORY         no block for the record
//   PRF_PL_BAD_POINTER       info has no title
//   PRF_INVALID_PARAMETER    no application or no key name (a write without a key name
//                            would delete the whole application)
//   PRF_PL_WRITE_FAILED      the profile write fails, or the record would be longer than
//                            65535 bytes (a stored value's limit); the stored record is
//                            left as it was
uint16_t WriteProgramInfo(uint32_t profile, const char* appName, const char* keyName,
                          const ProgramInfo& info);

}  // namespace profkit
