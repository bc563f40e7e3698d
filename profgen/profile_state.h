// Classifying the profile file PROFGEN works on: open it (creating it when missing) and
// decide, once for the whole run, which of five states it is in. The RC script reader and
// the later phases consult the state (kept in the run, ProfgenRun::state).
//
//   1 unusable          the file's attributes cannot be queried for a reason other than
//                       that it does not exist, or the service cannot open or create it
//   2 new file          it did not exist and was created as an empty profile; the
//                       write-through option is then switched off for the run
//   3 old program list  it exists and "VX_INFO"/"Version" is missing, of length 0, or "1.1"
//   4 intermediate      the stamp is "1.2" or "1.3"
//   5 current level     any other stamp (for example "2.0" or "2.1")
//
// The stamp is read as text through a 60-byte buffer and compared byte for byte up to its
// end (the first NUL within the bytes returned, which a stamp stored without its NUL lacks).
#pragma once

#include <cstdint>
#include <string>

namespace profkit {

constexpr uint16_t PROFILE_STATE_UNUSABLE = 1;
constexpr uint16_t PROFILE_STATE_NEW_FILE = 2;
constexpr uint16_t PROFILE_STATE_OLD_PROGRAM_LIST = 3;
constexpr uint16_t PROFILE_STATE_INTERMEDIATE = 4;
constexpr uint16_t PROFILE_STATE_CURRENT = 5;

// The state a stamp value gives an existing profile (the n bytes QueryProfileString
// returned; n of 0 for no stamp).
uint16_t StateOfStamp(const char* value, uint32_t n);

// Opens the profile at path and returns its state. *handle receives the open profile's
// handle, or 0 when the state is 1. For state 1, *reason (when not null) receives why, when
// the classification itself found it ("PATH: in the newer record-tagged format ...",
// "PATH: damaged profile, left untouched (...)"); it stays empty otherwise. Nothing is
// printed. REQUIRES: the profile service is initialised.
uint16_t ClassifyProfile(const char* path, uint32_t* handle, std::string* reason = nullptr);

}  // namespace profkit
