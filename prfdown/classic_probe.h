// ProbeNotNewerFile: what a file is that the converter refused for want of the newer
// format's magic, so that its line tells a profile already converted (a second run over
// the same file) from a damaged one and from a file that is no profile at all. The status
// stays the converter's: this changes only the words.
//
// A file that starts with the classic signature 0xFFFFFFFF is read whole (up to
// HOST_PROFILE_MAX_FILE bytes) and counts as a sound classic profile when its header's
// fileEnd equals its length, its applications and keys read as the host's own reader reads
// them (host_profile_classic.h: every link inside the file, no loop, no empty name, nothing
// overlapping beyond the file's size) and its free list ends, with every free block inside
// the file and freeBytes their sum. That is less than the whole structural check of
// `prftool check`, which the line for a damaged file points to.
//
// input is borrowed and read with positioned reads (its position is left alone); nothing
// is written.
#pragma once

#include <cstdint>
#include <string>

#include "host/host_file.h"

namespace profkit {

enum class NotNewerKind {
  kSoundClassic,      // a classic profile: nothing to convert
  kDamagedClassic,    // the classic signature, but not sound
  kUncheckedClassic,  // the classic signature, too large to read whole here
  kNotAProfile,       // neither format's first word, or too short for either
  kUnreadable,        // the file could not be read again to tell (reason says why)
};

struct NotNewerProbe {
  NotNewerKind kind = NotNewerKind::kNotAProfile;
  std::string reason;  // the line's text after "FILE: "
};

NotNewerProbe ProbeNotNewerFile(HostFile input, uint64_t size);

}  // namespace profkit
