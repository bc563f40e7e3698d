// The newer record-tagged profile format, read and written whole by the host's profile
// services. All integers little-endian 32-bit:
//
//   0  4 magic 0xAABBCCDD, then records up to the end of the file:
//
//   APPN record (starts an application)       KEYV record (a key of the last APPN)
//   0  4 tag "APPN" (0x4E505041)              0  4 tag "KEYV" (0x5659454B)
//   4 12 not used (written as 0)              4  8 not used (written as 0)
//  16  4 name length N, without the NUL      12  4 value length V
//  20 N+1 the name and its NUL               16  4 no-data: 0 when the V value bytes follow
//                                            20  4 not used (written as 0)
//                                            24  4 key name length K, without the NUL
//                                            28 K+1 the key name and its NUL
//                                          29+K  V the value, only when no-data is 0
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

constexpr uint32_t HOST_NEWER_MAGIC = 0xAABBCCDDu;
constexpr uint32_t HOST_NEWER_TAG_APPN = 0x4E505041u;  // "APPN"
constexpr uint32_t HOST_NEWER_TAG_KEYV = 0x5659454Bu;  // "KEYV"

// True when the bytes start with the magic.
bool HasNewerProfileMagic(const uint8_t* in, size_t size);
// Reads a file that starts with the magic into *data (replaced); kBadFormat when it is not
// well formed (*data unspecified).
HostProfileStatus DecodeNewerProfile(const uint8_t* in, size_t size, HostProfileData* data);
// Lays out data into *out; kTooLarge past HOST_PROFILE_MAX_FILE, kNoMemory.
HostProfileStatus EncodeNewerProfile(const HostProfileData& data, HostBlock* out);
