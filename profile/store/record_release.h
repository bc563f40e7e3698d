// Giving back the name or value block of a record copy.
//
// Each passes the block (offset, size) to FreeSpace, which ignores an offset or size of 0.
// On success the block's three fields (capacity, length, offset) are cleared in the copy;
// the copy is not written back. On failure the copy is unchanged and the status word holds
// FreeSpace's code.
#pragma once

#include "format/classic_records.h"
#include "host/host_file.h"

namespace profkit {

bool ReleaseAppName(HostFile file, AppRecord& app);  // (nameOffset, nameLength)
bool ReleaseKeyName(HostFile file, KeyRecord& key);  // (nameOffset, nameLength)
bool ReleaseKeyData(HostFile file, KeyRecord& key);  // (dataOffset, dataCapacity)

}  // namespace profkit
