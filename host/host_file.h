// Host files: the Linux stand-in for the emulated host's file services.
//
// Files are named by small integer handles (1..65535; 0 is never a handle) kept in
// a process-wide table, so that layers above can store a handle in 16 bits as the profile
// formats expect. Every call returns a HostError (host_error.h); on failure the out
// parameters are left as documented per call.
//
// Threads. Every call may be made from any thread, and calls on different handles run at
// once: a call on an open handle takes no lock (an open takes one briefly to choose its
// handle). A handle is the caller's: closing it while another thread still uses it is the
// caller's fault, as with the system's own descriptors.
//
// Sharing: an open with deny-write takes an open-file-description lock over the whole file
// for as long as the handle is open (exclusive for a read/write handle, shared for a
// read-only one, since two readers that both deny writing do not conflict). A later open
// for read/write, with or without deny-write, that meets such a lock of another handle (of
// any process, this one included) fails with HOST_SHARING_VIOLATION, and so does a
// read-only deny-write open that meets a read/write deny-write handle. Read-only opens
// without deny-write are never refused for sharing.
//
// Every open, lock, seek, read, write, sync, size change, rename (HostReplace included),
// delete and free-space query reaches the system through the host's table of calls
// (host_system.h), which the test seam (host_fault.h) replaces, so that tests can make the
// Nth one fail, come up short or be interrupted. Interrupted system calls (EINTR) of reads,
// writes, syncs and locks are made again.
#pragma once

#include <cstdint>

#include "host/host_error.h"

namespace profkit {

using HostFile = uint16_t;
constexpr HostFile HOST_NO_FILE = 0;

enum class HostAccess { kReadOnly, kReadWrite };

enum class HostOpenAction {
  kOpenExisting,  // fail with HOST_FILE_NOT_FOUND when missing
  kCreateNew,     // fail with HOST_FILE_EXISTS when present
  kOpenOrCreate,  // open when present, else create empty
};

struct HostOpenOptions {
  HostAccess access = HostAccess::kReadWrite;
  HostOpenAction action = HostOpenAction::kOpenExisting;
  bool denyWrite = true;      // exclusive lock while open
  bool writeThrough = false;  // fdatasync after each write
  // Permission bits of a file the open creates, less the process's umask.
  uint32_t createPermissions = 0644;
  // Opens only a regular file that the path names itself: a symbolic link is not followed,
  // and a pipe or device is neither waited for nor kept open (HOST_ACCESS_DENIED for all
  // three). For probing a name that should hold a file of our own.
  bool noFollow = false;
};

struct HostOpenResult {
  HostError error = HOST_OK;
  HostFile handle = HOST_NO_FILE;
  bool created = false;  // true when kOpenOrCreate or kCreateNew made a new file
  // When error is set: the step that failed, "open", "lock" or "status query" (the check
  // that the path still names the file locked); null when none of them was reached.
  const char* failedCall = nullptr;
};

// A deny-write open takes its lock after opening the file, and then makes sure the path
// still names the file it locked: one renamed over meanwhile (a whole-file writer's new
// copy) is opened again, so that a change never lands in a replaced file. A file the open
// created and could not lock, or whose path it could not query then, is removed again (the
// open fails with that query's error). The seam counts the open of the path as
// HostFaultOp::kOpen and the lock as HostFaultOp::kLock.
HostOpenResult HostOpen(const char* path, const HostOpenOptions& options);
// Opens an existing file read-only without deny-write: a reader that never stands in a
// writer's way (and is never refused for sharing). HostOpen with those options.
HostOpenResult HostOpenToRead(const char* path);

// True when path names something that is neither a regular file nor a directory (a pipe,
// a device, a socket): opening or reading one may block, and it holds no profile.
bool HostIsSpecialFile(const char* path);
// What such a path names, in words ("a pipe (FIFO)", "a character device", "a block device",
// "a socket"); "" for a regular file, a directory or a path that names nothing.
const char* HostSpecialFileKind(const char* path);
// *regular: whether the open file is a regular file; an error when its status cannot be had.
HostError HostFileIsRegular(HostFile file, bool* regular);
HostError HostClose(HostFile file);

// Sets the position from the start of the file; *reached receives the position the file is
// at afterwards (the requested one unless the seam or the host says otherwise).
HostError HostSeek(HostFile file, uint32_t offset, uint32_t* reached);
// Reads up to length bytes at the current position; *got receives the count read (0 at EOF).
HostError HostRead(HostFile file, void* buffer, uint32_t length, uint32_t* got);
// Writes length bytes at the current position; *written receives the count written.
HostError HostWrite(HostFile file, const void* buffer, uint32_t length, uint32_t* written);
// Positioned reads and writes: they leave the file position alone and need no seek, so a
// unit of changes costs one call per range. Counted by the seam as reads and writes (a
// short one moves half the bytes). HostWriteAt never syncs, whatever the write-through
// state: its callers sync once per unit with HostFlush.
HostError HostReadAt(HostFile file, uint64_t offset, void* buffer, uint32_t length, uint32_t* got);
HostError HostWriteAt(HostFile file, uint64_t offset, const void* buffer, uint32_t length,
                      uint32_t* written);
HostError HostSetSize(HostFile file, uint32_t size);
HostError HostFlush(HostFile file);
// Starts writing the file's changed bytes to the device without waiting for them, so that a
// later HostFlush has less left to wait for. Only a hint: it promises nothing about what is
// on the device; HostFlush does. Not part of the fault seam: a hint has no failure to test.
HostError HostStartWriteBack(HostFile file);
// Tells the host that the file will be read once, front to back, so that it reads ahead
// further. Only a hint; not part of the fault seam.
HostError HostAdviseSequential(HostFile file);
HostError HostSetWriteThrough(HostFile file, bool on);
HostError HostFileSize(HostFile file, uint64_t* size);
// The device and inode of the open file: what tells one file from another that later took
// its name.
HostError HostFileIdentity(HostFile file, uint64_t* device, uint64_t* inode);
// The permission bits (within 0777) of the open file.
HostError HostFilePermissions(HostFile file, uint32_t* permissions);
// Gives the open file `to` the permission bits (within 07777) of the open file `from` and,
// when the process runs as root, its owner and group; for a file that replaces another.
HostError HostCopyModeAndOwner(HostFile from, HostFile to);
// Free bytes of the file system holding the open file, saturated at 2^32 - 1 (or the value
// set through HostFaultSetFreeSpace).
HostError HostFreeSpace(HostFile file, uint32_t* bytes);

// Path operations.
constexpr uint32_t HOST_ATTR_DIRECTORY = 0x10;
constexpr uint32_t HOST_ATTR_READONLY = 0x01;
// Succeeds when the path exists; *attributes receives HOST_ATTR_* bits.
HostError HostQueryAttributes(const char* path, uint32_t* attributes);
// What the path itself names, a symbolic link not followed; HOST_FILE_NOT_FOUND (or the
// host code of the failed look-up) when nothing can be seen there.
enum class HostEntryKind { kRegular, kDirectory, kSymlink, kOther };  // kOther: pipe, device...
HostError HostQueryEntry(const char* path, HostEntryKind* kind);
// What tells whether the file a path names changed: its identity (device, inode), size and
// times of last modification and last change, in nanoseconds; links followed. The host code
// of the failed look-up when there is none.
struct HostPathStamp {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modified = 0, changed = 0;
  bool operator==(const HostPathStamp&) const = default;
};
HostError HostStampPath(const char* path, HostPathStamp* stamp);
HostError HostRename(const char* from, const char* to);
// Renames the file from to to in one step, replacing a file that exists at to (a directory
// there is refused): to names the old file or the new one at every moment, never nothing.
// The fault seam counts it as a rename (HostFaultOp::kRename).
HostError HostReplace(const char* from, const char* to);
HostError HostDelete(const char* path);
// Syncs the directory that holds path, so that a file created, renamed or deleted there
// stays so after a crash. Counted by the seam as a flush.
HostError HostSyncDirectoryOf(const char* path);

}  // namespace profkit
