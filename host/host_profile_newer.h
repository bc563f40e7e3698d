// The newer record-tagged profile format, read and written whole by the host's profile
// services. The records and their layouts are the format's (format/newer_records.h).
//
// The reader refuses a file whose first record is not an APPN record, a record of another
// tag, a record that runs past the end of the file, an empty name (a name is the bytes
// before its first NUL), a name over HOST_PROFILE_MAX_NAME or a value over
// HOST_PROFILE_MAX_VALUE bytes. A key whose no-data field is not 0 has an empty value, as
// the down-converter gives it. The fields marked not used are not kept: a profile written
// back has them 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_memory.h"
#include "host/host_profile.h"
#include "host/host_profile_model.h"

namespace profkit {

// Reads a file that starts with the magic into *data (replaced); kBadFormat when it is not
// well formed (*data unspecified).
HostProfileStatus DecodeNewerProfile(const uint8_t* in, size_t size, HostProfileData* data);
// Lays out data into *out; kTooLarge past HOST_PROFILE_MAX_FILE, kNoMemory.
HostProfileStatus EncodeNewerProfile(const HostProfileData& data, HostBlock* out);

}  // namespace profkit
