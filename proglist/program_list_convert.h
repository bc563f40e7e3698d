// Conversion of an old program list: every program's description record, of whatever form,
// is read and stored back as a DiskPrgRecord, and the conversion marker
// "VX_INIFILEPROGAMLISTDATA"/"PIBCONVERSION190TO300" is left in the profile. The entry
// lists and titles are not changed.
//
// Called once by PROFGEN's driver for a profile in state 3 (old program list), before any
// script runs:   if (ConvertProgramList(handle) == 0) return Fail(MSG_INI_ERROR, ...);
#pragma once

#include <cstdint>

namespace profkit {

// Marker values: 17 characters and a NUL each.
constexpr const char CONVERSION_DONE[] = "Conversion done  ";
constexpr const char CONVERSION_FAILED[] = "Conversion failed";
constexpr uint32_t CONVERSION_MARKER_SIZE = 18;
constexpr uint32_t CONVERSION_WORK_BLOCK = 65535;  // holds one program's ProgramInfo

// Returns 1 on success, 0 on failure.
//   - The marker exists (whatever its value): error hook PRF_PL_ALREADY_CONVERTED, 0,
//     nothing written.
//   - No memory for the work block or the list of groups, or a failed second listing of
//     the groups: 0, no marker.
//   - No groups: 1, no marker.
//   - Otherwise every group whose category has bit 0 or bit 2 set is walked; a failure to
//     list its programs, or to read or write one record (also a program without a record),
//     stops the walk: marker "Conversion failed", error hook PRF_PL_CONVERSION_FAILED, 0.
//     Programs converted before it stay converted.
//   - All done: marker "Conversion done  ", 1; a failed marker write gives the error hook
//     PRF_PL_CONVERSION_FAILED and 0.
// REQUIRES: InstallProgramListHandlers() has run.
uint16_t ConvertProgramList(uint32_t profile);

}  // namespace profkit
