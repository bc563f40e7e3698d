// The write side of the profile API: create or replace a value, delete a key, delete an
// application. Each call is one unit (profile_unit.h): its change is on disk when the call
// returns (or, while write-through is off, held until the file is closed), and a call that
// fails leaves the file exactly as it was.
//
// What a write does depends on what is given:
//   application  key     value   effect
//   null         any     any     nothing; reported as success
//   given        null    any     delete the application with all its keys
//   given        given   null    delete the key; the application goes with its last key
//   given        given   given   create or replace the value (application, key as needed)
//
// WriteProfileData returns 1 on success, 0 on failure. Handle 0 means PROFILE_USER, and
// neither it nor PROFILE_SYSTEM is bound to a file here, so writes with 0, -1 or -2 fail.
// A value write is refused, with nothing sent and the file unchanged, when:
//   - the value is longer than 65535 bytes (a stored length has 16 bits; error hook
//     PRF_INVALID_PARAMETER);
//   - CheckDiskSpace (disk_space.h) finds no more free space than the value's length
//     (error hook PRF_WRITE_FAILED after its own);
//   - a name has more than 1023 bytes, or the request gets no memory (request_layout.h).
// Deletes make no free-space check. Deleting an application that does not exist, or a key
// of an application that is missing or has no keys, succeeds; deleting a missing key of an
// application that has keys fails.
//
// WriteProfileString stores text with its NUL (n characters become n + 1 bytes); a null
// text deletes the key.
#pragma once

#include <cstdint>

namespace profkit {

struct Engine;  // engine.h

uint16_t WriteProfileData(uint32_t handle, const char* appName, const char* keyName,
                          const void* value, uint32_t length);
uint16_t WriteProfileString(uint32_t handle, const char* appName, const char* keyName,
                            const char* text);

// Handler of RQ_WRITE_DATA (53), installed in the dispatcher by InstallProfileHandlers. It
// receives the argument block (WriteDataArgs).
void WriteDataHandler(Engine& engine, void* argumentBlock);

}  // namespace profkit
