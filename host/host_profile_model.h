// The memory copy of one profile that the host's profile services work on, and the checks
// and limits both file formats share.
//
// Applications and keys are kept in file order, duplicates included (a lookup finds the
// first), so that a profile read and written back keeps what it held. Names are held
// without their NUL; no name is empty or longer than HOST_PROFILE_MAX_NAME, no value longer
// than HOST_PROFILE_MAX_VALUE: the readers refuse files that break this and the write path
// checks it before changing anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host_profile.h"

namespace profkit {

struct HostProfileKey {
  std::string name;
  std::vector<uint8_t> value;
};

struct HostProfileApp {
  std::string name;
  std::vector<HostProfileKey> keys;
};

struct HostProfileData {
  std::vector<HostProfileApp> apps;
};

// A name the services accept: not null, not empty, at most HOST_PROFILE_MAX_NAME bytes.
bool IsProfileName(const char* name);

HostProfileApp* FindProfileApp(HostProfileData& data, const char* name);
const HostProfileApp* FindProfileApp(const HostProfileData& data, const char* name);
const HostProfileKey* FindProfileKey(const HostProfileApp& app, const char* name);

// Bytes of the name list of the applications (keys == nullptr) or of one application's keys:
// every name with its NUL, plus the final NUL.
uint64_t ProfileAppListSize(const HostProfileData& data);
uint64_t ProfileKeyListSize(const HostProfileApp& app);
// Writes the list into out (capacity bytes, at least 1): the whole names that fit, then the
// final NUL. Returns the bytes written.
uint32_t CopyProfileAppList(const HostProfileData& data, uint8_t* out, uint32_t capacity);
uint32_t CopyProfileKeyList(const HostProfileApp& app, uint8_t* out, uint32_t capacity);

// Sets, or with value null deletes, a key; with key null deletes the application. Returns
// true when a value was set (even to what it was) or something deleted. The names and length must
// already have been checked.
bool SetProfileValue(HostProfileData& data, const char* app, const char* key, const uint8_t* value,
                     uint32_t length);

}  // namespace profkit
