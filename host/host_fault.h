// The host's one test seam: make a chosen call of a host operation fail, come up short, be
// interrupted or kill the process; count the calls; pin the free space HostFreeSpace
// reports; pause at any file call to let another writer run there.
//
// TEST ONLY. The seam is a table of functions put in place of the real one (host_system.h):
// HostFaultReset, HostFaultArm, HostFaultSetFreeSpace and HostFaultSetPause install it when
// it is not in place, for every thread, and it stays until HostFaultRemove. Without it host
// calls go straight to the system: no lock, nothing counted. With the seam in place and
// nothing armed every call still does what the system does. Every test-only entry point of
// host/ is declared here and named HostFault...; no other host header has one.
//
// Counting, one rule for every operation: each call of an operation made while the seam is
// in place is counted, over all files and threads, from the last HostFaultReset() or
// HostFaultRemove() (HostFaultCount says how many). An arm picks its call by its place after
// the arm: nth 1 is the next call of op, 2 the one after it, whatever was counted before the
// arm. The seam keeps one lock of its own over its counts and arms.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace profkit {

enum class HostFaultOp {
  // Files (host_file.h).
  kOpen,     // HostOpen's open of the path (once per attempt), HostCreateWholeFile's new
             // file; a failed one opens nothing
  kLock,     // the deny-write lock an open takes, after the file is opened; a failed one
             // fails the open (a file the open created is removed again)
  kSeek,     // HostSeek
  kRead,     // HostRead, HostReadAt, HostMapFile (which has no short form)
  kWrite,    // HostWrite, HostWriteAt
  kFlush,    // HostFlush, HostSyncDirectoryOf: the syncs
  kSetSize,  // HostSetSize
  kRename,   // HostRename, HostReplace, HostCreateWholeFile's naming of its new file
  kDelete,   // HostDelete
  // Other services.
  kAllocate,        // HostResizeBlock, HostAllocateRawBlock (host_memory.h)
  kHoldSignals,     // HostHoldSignals (host_signals.h)
  kBeginThread,     // HostBeginThread (host_thread.h)
  kCreateMsgQueue,  // HostCreateMsgQueue (host_window.h)
  kCreateStdWindow  // HostCreateStdWindow (host_window.h)
};
constexpr int HOST_FAULT_OP_COUNT = 14;

enum class HostFaultKind {
  kFail,       // the call does nothing and fails: a file call with HOST_GEN_FAILURE (a seek
               // reports position 0), an allocation or a window step returns false, a
               // signal hold HOST_GEN_FAILURE, HostBeginThread EAGAIN
  kNoSpace,    // a file call fails with HOST_DISK_FULL, the file system being full; other
               // calls as kFail
  kShort,      // reads and writes move half the bytes (rounded down); a seek lands one byte
               // short; a call without a short form fails as with kFail
  kInterrupt,  // the call's system call is interrupted (EINTR) once: a read, write, sync or
               // lock takes it up again and goes through; any other file call fails with
               // HOST_INTERRUPTED; other calls as kFail
  kKill,       // the process is killed (SIGKILL) instead of making the call: a crash at that
               // point, for tests that run the operation in a child process
};

// Arms a fault on the nth call of op from now (1-based). With persistent, every call from
// the nth on is affected. Several arms may be live at once, for one op or several.
void HostFaultArm(HostFaultOp op, uint32_t nth, HostFaultKind kind, bool persistent = false);
// Clears armed faults, the call counters, the pinned free space and the pause hook, and
// installs the seam when it is not in place.
void HostFaultReset();
// Clears as HostFaultReset does and takes the seam out: host calls go to the system again.
void HostFaultRemove();
// True while the seam is in place.
bool HostFaultInstalled();
// Calls of op since the last reset.
uint32_t HostFaultCount(HostFaultOp op);
// True when an armed fault has fired since the last reset.
bool HostFaultFired();
// Pins the value HostFreeSpace reports (nullopt: report the real value).
void HostFaultSetFreeSpace(std::optional<uint32_t> bytes);

// Sets a pause point: hook runs before each counted file call (kOpen to kDelete), with the
// call's op and its count,
// and before any fault armed for that call applies. A hook that runs another writer's whole
// operation there times the two against each other at that step. While the hook runs, no
// further pause happens (the other writer's calls are counted, not paused). An empty hook
// removes it; HostFaultReset removes it too.
void HostFaultSetPause(std::function<void(HostFaultOp op, uint32_t count)> hook);

}  // namespace profkit
