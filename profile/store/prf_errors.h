// Error codes of the profile engine (16-bit). The store and the profile handlers leave them
// in the status word (store_state.h); the program-list handlers in their request's error
// cell; some only ever reach the error hook. The service re-exports this table.
#pragma once

#include <cstdint>

namespace profkit {

using PrfError = uint16_t;

constexpr PrfError PRF_OK = 0;
constexpr PrfError PRF_NO_SPACE = 4354;           // 0x1102
constexpr PrfError PRF_BUFFER_TOO_SMALL = 4363;   // 0x110B
constexpr PrfError PRF_FREE_FAILED = 4371;        // 0x1113
constexpr PrfError PRF_INVALID_HANDLE = 4373;     // 0x1115
constexpr PrfError PRF_UNKNOWN_REQUEST = 4380;    // 0x111C
constexpr PrfError PRF_OPEN_FAILED = 4865;        // 0x1301
constexpr PrfError PRF_FILE_IO_FAILED = 4866;     // 0x1302
constexpr PrfError PRF_INVALID_PARAMETER = 4867;  // 0x1303
constexpr PrfError PRF_NOT_FOUND = 4868;          // 0x1304
constexpr PrfError PRF_NO_MEMORY = 4873;          // 0x1309
constexpr PrfError PRF_WRITE_FAILED = 5384;       // 0x1508

// Program-list codes.
constexpr PrfError PRF_PL_BAD_FORMAT = 4353;          // 0x1101
constexpr PrfError PRF_PL_BAD_GROUP = 4355;           // 0x1103
constexpr PrfError PRF_PL_DUPLICATE_TITLE = 4356;     // 0x1104
constexpr PrfError PRF_PL_BAD_TITLE = 4357;           // 0x1105
constexpr PrfError PRF_PL_NO_ENTRY = 4358;            // 0x1106
constexpr PrfError PRF_PL_BAD_HANDLE = 4367;          // 0x110F
constexpr PrfError PRF_PL_EMPTY = 4368;               // 0x1110
constexpr PrfError PRF_PL_NO_MEMORY = 4370;           // 0x1112
constexpr PrfError PRF_PL_LOCK_FAILED = 4379;         // 0x111B
constexpr PrfError PRF_PL_EMPTY_RECORD = 4395;        // 0x112B
constexpr PrfError PRF_PL_READ_FAILED = 4398;         // 0x112E
constexpr PrfError PRF_PL_WRITE_FAILED = 4399;        // 0x112F
constexpr PrfError PRF_PL_BAD_POINTER = 4401;         // 0x1131
constexpr PrfError PRF_PL_ALREADY_CONVERTED = 4403;   // 0x1133
constexpr PrfError PRF_PL_CONVERSION_FAILED = 4404;   // 0x1134
constexpr PrfError PRF_PL_PROTECTED = 5407;           // 0x151F
constexpr PrfError PRF_PL_BAD_CATEGORY = 5423;        // 0x152F

}  // namespace profkit
