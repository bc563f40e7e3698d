// The emulated host's own profile services: a small profile API over whole profile files held
// in memory. DPYSETUP and PRFLIFT use it; PROFGEN's engine does not (it has its own).
//
// Files. HostOpenProfile reads a profile file of either format (the classic linked-record
// format, or the newer record-tagged one that starts with the magic 0xAABBCCDD; a file of
// 0 bytes is an empty profile) into memory and keeps the file open with deny-write sharing,
// so that no other writer changes it meanwhile. Queries and writes work on the memory copy.
// HostCloseProfile writes the copy back when a write changed it, and on a host level of
// 20.10 or later also a classic file that nothing changed (such a host keeps its profiles in
// its own format): in the newer format when the host level (HostVersion) is 20.10 or later,
// in the classic format otherwise, always
// into a new file beside the original that replaces it by one rename. Until that rename the
// original file is untouched; any failure before it removes the new file and leaves the
// original as it was. A failed sync of the directory after the rename fails the close too,
// with the new copy in place (HostProfileLastReplaced).
//   A missing file is created at open as an empty file (0 bytes), so that a path where no
// file can be made fails at open, not at close; the created file counts as changed and is
// written out as an empty profile at close. A file that is not a well-formed profile
// (truncated, links out of the file or in a loop, names and values overlapping beyond the
// file's size, empty names, names over 65534 bytes, values over 65535 bytes, files over
// HOST_PROFILE_MAX_FILE bytes) is refused at open and left alone. Applications and keys keep
// the order of the file; a new one goes after the last. Names compare byte for byte; a file
// that holds one name twice keeps both, and a lookup finds the first.
//   A path that names a symbolic link is followed: the file it points at is replaced (a link
// to a file that does not exist fails at open and makes nothing). A path that names a
// directory, device or pipe, or a file this process may not write, fails at open. Deleting
// the last key of an application keeps the (empty) application.
//
// Handles. HostOpenProfile returns a handle from 1 on, 0 on failure. Opening the file of a
// handle that is open again returns the same handle and counts one more reference; the file
// is written back and released at the last close. HOST_PROFILE_SYSTEM and HOST_PROFILE_USER
// (the host's PROFILE_SYSTEM and PROFILE_USER) name the files of ZEL_SYSTEM_PROFILE and
// ZEL_USER_PROFILE: each query reads that file afresh (a missing file is an empty profile)
// and each write to them is written back at once; with the variable unset every operation
// on the handle fails. They are never opened or closed.
//
// Names and lists. app and key are NUL-terminated names (at most 65534 bytes, not empty).
// With app null a query gives the application name list; with key null, the key name list
// of app. A list is the names one after another, each with its NUL, ended by an empty name
// (one more NUL): "A\0B\0\0"; a profile or application with no names gives "\0" (length 1).
// Sizes and lengths of lists count every byte, the final NUL included. A list that does not
// fit the caller's buffer is cut after the last whole name that fits and still ended by the
// empty name, so a caller walking it never meets half a name.
//
// Results are plain values: a handle or 0, true/false, a length. The reason of the last
// failure of the calling thread is kept for HostProfileLastError. Every call may be made from
// any thread; one lock serialises them.
#pragma once

#include <cstdint>

namespace profkit {

using HostAnchor = uint32_t;   // the program's registration (host_window.h); 0: none
using HostProfile = uint32_t;  // 0: none

constexpr HostProfile HOST_PROFILE_USER = 0xFFFFFFFFu;    // -1
constexpr HostProfile HOST_PROFILE_SYSTEM = 0xFFFFFFFEu;  // -2

constexpr uint32_t HOST_PROFILE_MAX_NAME = 65534;      // bytes of a name, without its NUL
constexpr uint32_t HOST_PROFILE_MAX_VALUE = 65535;     // bytes of a value
constexpr uint64_t HOST_PROFILE_MAX_FILE = 64u << 20;  // bytes of a file the open accepts

enum class HostProfileStatus {
  kOk,
  kInvalidHandle,     // not an open handle; or HOST_PROFILE_* with its variable unset
  kInvalidParameter,  // null, empty or too long name; null anchor, path or out pointer
  kNotFound,          // no such application or key
  kBufferTooSmall,    // a value (not a list) longer than the caller's buffer
  kBadFormat,         // the file is not a well-formed profile (see above)
  kTooLarge,          // the file, or the profile written back, exceeds what a format holds
  kNoMemory,
  kFileError,  // a file operation failed; HostProfileLastFileError gives the host code
};

// The reason of the calling thread's last failed call (kOk after a call that succeeded).
HostProfileStatus HostProfileLastError();
// The host error code (host_error.h) when the last failure was kFileError, else 0.
uint16_t HostProfileLastFileError();
// True when the last failure was a HostCloseProfile whose new copy did replace the file, and
// only the sync of its directory failed: the file holds the new contents, but a crash may
// yet bring the old ones back. False after any other call.
bool HostProfileLastReplaced();

// Opens the profile file at path for the anchor (any non-zero anchor). Returns its handle,
// or 0 (file not opened or created, not a profile, no memory). An open that fails after it
// created the file removes it again.
HostProfile HostOpenProfile(HostAnchor anchor, const char* path);
// Drops one reference; at the last one writes the profile back when it changed, then
// releases the file. False when the handle is not open or the write-back failed; the
// handle is closed either way, and after a failed write-back the file is as it was before
// the open (the changes are lost, never half written).
bool HostCloseProfile(HostProfile profile);
// Drops one reference like HostCloseProfile, but at the last one releases the file without
// writing anything back: its changes are dropped, the file stays byte for byte as it was
// (one the open created is removed again). False when the handle is not open.
bool HostDiscardProfile(HostProfile profile);

// Size of the value of (app, key), or of the name list when app or key is null, into *size.
// False (and *size 0) when the application or key does not exist.
bool HostQueryProfileSize(HostProfile profile, const char* app, const char* key, uint32_t* size);
// Copies the value of (app, key), or the name list when app or key is null, into buffer;
// *length gives the buffer's size on entry and the bytes copied on return. A value longer
// than the buffer is not copied (false, kBufferTooSmall, *length 0); a list is cut as
// described above. False (and *length 0) when the application or key does not exist.
bool HostQueryProfileData(HostProfile profile, const char* app, const char* key, void* buffer,
                          uint32_t* length);
// Copies the value of (app, key) as a text into buffer of size bytes: the bytes before the
// value's first NUL, cut to size - 1, then a NUL. When the key does not exist, defaultText
// is copied the same way instead (null: nothing, just the NUL when size > 0). Returns the
// bytes stored including the NUL; 0 when the key does not exist and defaultText is null,
// when size is 0, or when the handle or a name is not valid (the default is not used then;
// after a default was used HostProfileLastError says kNotFound). With app or key null the name list
// is copied as by HostQueryProfileData and its length returned.
uint32_t HostQueryProfileString(HostProfile profile, const char* app, const char* key,
                                const char* defaultText, char* buffer, uint32_t size);

// Sets the value of (app, key) to length bytes of data, creating the application and key as
// needed. data null deletes the key; key null deletes the application with all its keys
// (deleting what does not exist succeeds). False when a name or the length is out of range
// or the handle is not open; nothing changes then. Every value written counts as a change,
// also one equal to the value before, so that the file is written back in the format of
// the host level (a later conversion step relies on that); a delete of what does not exist
// is no change.
bool HostWriteProfileData(HostProfile profile, const char* app, const char* key, const void* data,
                          uint32_t length);
// Writes text with its NUL as the value (text null deletes, as above).
bool HostWriteProfileString(HostProfile profile, const char* app, const char* key,
                            const char* text);

}  // namespace profkit
