// The system host/ stands on, as a table of functions: every host call that a test may
// fault (host_fault.h) reaches the system through the table in use, and only through it.
//
// Production uses the real table (HostRealSystem): its entries are the Linux calls
// themselves, reached through one pointer load and no lock, counting nothing. The fault
// seam puts a table of its own in place of it (HostUseSystem), whose entries count the
// call, apply what a test armed and hand the rest to the real table's entries. The host's
// other calls (a file's size, identity or permissions, the write-back and read-ahead hints,
// the attributes of a path) have nothing a test arms and go to the system directly.
//
// Files are named by descriptor here: the handle table above the entries is
// host_file.cpp's. Each entry has the contract of the host call it serves (host_file.h,
// host_file_map.h, host_memory.h, host_signals.h, host_thread.h, host_window.h); where a call's
// work is split around an entry, the comment at the entry says which part it is.
//
// For host/ only: no other layer calls an entry or installs a table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_file_map.h"
#include "host/host_memory.h"
#include "host/host_signals.h"
#include "host/host_thread.h"
#include "host/host_window.h"

namespace profkit {

struct HostSystem {
  // Files (host_file.h).
  // Opens path with the options' access, action, permissions and noFollow (a symbolic
  // link there fails with HOST_ACCESS_DENIED): the open of the path alone, once per attempt
  // of HostOpen (no deny-write lock, no check of what it opened).
  // *fd is the descriptor and *created true when the call made the file; on failure
  // nothing is opened.
  HostError (*open)(const char* path, const HostOpenOptions& options, int* fd, bool* created);
  // The deny-write lock over the whole file, exclusive or shared; HOST_SHARING_VIOLATION
  // when another open file description holds one that conflicts. An interrupted lock is
  // made again.
  HostError (*lock)(int fd, bool exclusive);
  HostError (*seek)(int fd, uint32_t offset, uint32_t* reached);
  // Reads and writes move every byte asked for (a read stops at end of file), taking up
  // interrupted system calls again; *moved is what moved, also on failure. The callers set
  // *moved to 0 first, and do the write-through sync of HostWrite themselves.
  HostError (*read)(int fd, void* buffer, uint32_t length, uint32_t* got);
  HostError (*readAt)(int fd, uint64_t offset, void* buffer, uint32_t length, uint32_t* got);
  HostError (*write)(int fd, const void* buffer, uint32_t length, uint32_t* written);
  HostError (*writeAt)(int fd, uint64_t offset, const void* buffer, uint32_t length,
                       uint32_t* written);
  HostError (*sync)(int fd);
  HostError (*syncDirectoryOf)(const char* path);
  HostError (*setSize)(int fd, uint32_t size);
  HostError (*rename)(const char* from, const char* to);
  HostError (*replace)(const char* from, const char* to);
  HostError (*remove)(const char* path);
  // A new file without a name in directory (O_TMPFILE), read/write, with permissions (less
  // the umask); HOST_INVALID_PARAMETER when the file system has no unnamed files.
  HostError (*createUnnamed)(const char* directory, uint32_t permissions, int* fd);
  // Gives the unnamed file fd the name path, never over anything there (HOST_FILE_EXISTS).
  HostError (*linkUnnamed)(int fd, const char* path);
  HostError (*freeSpace)(int fd, uint32_t* bytes);
  // Maps the first size bytes of fd read-only and guards the mapping (host_file_map.h).
  HostError (*mapFile)(int fd, uint64_t size, HostMapUse use, HostFileMap* map);

  // Memory (host_memory.h).
  bool (*resizeBlock)(HostBlock& block, size_t size);
  bool (*allocateRawBlock)(HostRawBlock& block, size_t size);
  // Signals (host_signals.h): the caller has set hold->held to false.
  HostError (*holdSignals)(HostSignalHold* hold);
  // Threads (host_thread.h).
  int (*beginThread)(HostThreadProc proc, void* arg, size_t stackBytes);
  // The windowing stand-in (host_window.h): HostCreateStdWindow has set *client to 0.
  HostQueue (*createMsgQueue)(HostAnchor anchor, uint32_t size);
  HostWindow (*createStdWindow)(HostWindow parent, uint32_t frameStyle, const uint32_t* frameFlags,
                                const char* clientClass, const char* title, uint32_t clientStyle,
                                uint32_t module, uint32_t resourceId, HostWindow* client);
};

// The table host calls go through now. Safe from any thread; one atomic load.
const HostSystem& HostSystemInUse();
// The Linux calls. Lives as long as the process.
const HostSystem& HostRealSystem();
// Puts system in place of the table in use (null: the real one again), for every thread.
// system must outlive its use; a call that already read the old table finishes with it.
// The fault seam's: nothing else installs a table.
void HostUseSystem(const HostSystem* system);

// Entries of the real table that are defined beside the service they serve, and the one
// that host_file.cpp also calls directly. Only the real table refers to the others.
namespace host_real {
// fdatasync, taken up again when interrupted. Also HostWrite's write-through sync, which is
// a part of the write and never faulted on its own.
HostError Sync(int fd);
bool ResizeBlock(HostBlock& block, size_t size);
bool AllocateRawBlock(HostRawBlock& block, size_t size);
HostError HoldSignals(HostSignalHold* hold);
HostError MapFile(int fd, uint64_t size, HostMapUse use, HostFileMap* map);
int BeginThread(HostThreadProc proc, void* arg, size_t stackBytes);
HostQueue CreateMsgQueue(HostAnchor anchor, uint32_t size);
HostWindow CreateStdWindow(HostWindow parent, uint32_t frameStyle, const uint32_t* frameFlags,
                           const char* clientClass, const char* title, uint32_t clientStyle,
                           uint32_t module, uint32_t resourceId, HostWindow* client);
}  // namespace host_real

}  // namespace profkit
