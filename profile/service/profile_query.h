// The read side of the profile API: values, name lists and their sizes.
//
// Which question is asked depends on the names given:
//   application  key      query answers                      size answers
//   null         any      all application names (a list)     bytes that list needs
//   given        null     the key names of the application   bytes that list needs
//   given        given    the key's value bytes              the value's length
// A list is each name with its NUL, then one more NUL; its length counts the names with
// their NULs but not the final NUL (an empty list: two NULs, length 1).
//
// Handle 0 (PROFILE_ANY) means PROFILE_USER, and neither it nor PROFILE_SYSTEM is bound to
// a file here, so queries with 0, -1 or -2 fail. Buffer sizes above 65535 count as 65535:
// no value or list is longer. Names of more than 1023 bytes are refused before a request is
// sent; with both names given, a name of more than 143 characters is never searched for
// (reported as a missing key).
//
// Callers own names and buffers; the service copies them in and out. On failure the
// caller's buffer is not written (QueryProfileString may still place its default).
#pragma once

#include <cstdint>

namespace profkit {

struct Engine;  // engine.h

// True when name is not null and has more than 143 characters (no NUL in its first 144
// bytes).
bool NameTooLong(const char* name);

// Reads a value or a list into buffer. *length: in, the buffer size; out, the bytes
// returned. Returns 1 on success, 0 on failure. On success a value is copied as returned
// (cut to the buffer when longer); a list is copied with its final NUL. On failure *length
// is left as it was, except for a list that did not fit (0). A null length or buffer fails
// (error hook PRF_INVALID_PARAMETER). With handle 0 and a name absent it answers through
// QueryProfileString and so always fails with *length 0.
uint16_t QueryProfileData(uint32_t handle, const char* appName, const char* keyName, void* buffer,
                          uint32_t* length);

// QueryProfileData without the handle-0 answer and without the null checks; for
// QueryProfileString, which may pass a null buffer with a size of 0.
uint16_t FetchProfileData(uint32_t handle, const char* appName, const char* keyName, void* buffer,
                          uint32_t* length);

// Reads a value as text, or a list, into buffer of size bytes, and returns the bytes
// placed (0 on failure). A value that fills the buffer is ended inside it: the NUL replaces
// the start of its last character (a double-byte character is never split, by the
// service's NlsInfo), and the count includes that NUL. A shorter value is returned as
// stored, terminated only when it was stored with its NUL. When the key is missing and a
// default and a buffer are given, the default is placed instead (cut to size - 1 bytes and
// terminated; the count includes the NUL). The default is never used for lists. A size of
// 0 places nothing and returns 0.
uint32_t QueryProfileString(uint32_t handle, const char* appName, const char* keyName,
                            const char* defaultText, void* buffer, uint32_t size);

// Size of a value or of the buffer a list needs, into *size. Returns 1 on success; on
// failure *size is 0 (a missing key, an invalid handle, a list whose names need more than
// 65535 bytes, which no buffer of the list query can take) or, when no request could be
// sent, as it was. The keys of a missing application, or of one without keys, and the
// applications of an empty profile succeed with size 0 (while those lists need 2 bytes).
// A null size fails (error hook PRF_INVALID_PARAMETER).
uint16_t QueryProfileSize(uint32_t handle, const char* appName, const char* keyName,
                          uint32_t* size);

// Handlers of RQ_QUERY_DATA (52) and RQ_QUERY_SIZE (51), installed in the dispatcher by
// InstallProfileHandlers. They receive the argument block (QueryDataArgs, QuerySizeArgs).
void QueryDataHandler(Engine& engine, void* argumentBlock);
void QuerySizeHandler(Engine& engine, void* argumentBlock);

}  // namespace profkit
