// Test seam of the host file layer: make the Nth seek, read or write fail or come up
// short, make the Nth rename, delete or lock fail, count the calls, pin the free space that
// HostFreeSpace reports, and pause at any call to let another writer run there.
//
// TEST ONLY. Production code never arms a fault; with nothing armed every call goes to the
// real file unchanged. Calls are counted over all files from the last HostFaultReset().
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// kLock: the deny-write lock an open takes, counted after the file is opened and before
// the lock is asked for (a failed one fails the open with HOST_GEN_FAILURE).
// kOpen: each attempt of HostOpen to open the path, counted before it (a failed one fails
// the open with HOST_GEN_FAILURE, nothing opened or created).
enum class HostFaultOp { kSeek, kRead, kWrite, kFlush, kSetSize, kRename, kDelete, kLock, kOpen };
constexpr int HOST_FAULT_OP_COUNT = 9;

enum class HostFaultKind {
  kFail,   // the call does nothing and returns HOST_GEN_FAILURE (a seek reports position 0)
  kShort,  // reads and writes move half the bytes (rounded down); a seek lands one byte short;
           // a rename or delete has no short form and fails as with kFail
  kKill,   // the process is killed (SIGKILL) instead of making the call: a crash at that
           // point, for tests that run the operation in a child process
};

// Arms a fault on the nth call (1-based, counted from the last reset) of op. With
// persistent, every call from the nth on is affected.
void HostFaultArm(HostFaultOp op, uint32_t nth, HostFaultKind kind, bool persistent = false);
// Clears armed faults, the call counters and any pinned free space.
void HostFaultReset();
// Calls of op since the last reset.
uint32_t HostFaultCount(HostFaultOp op);
// True when an armed fault has fired since the last reset.
bool HostFaultFired();
// Pins the value HostFreeSpace reports (nullopt: report the real value).
void HostFaultSetFreeSpace(std::optional<uint32_t> bytes);

// Sets a pause point: hook runs before each counted call, with the call's op and its count,
// and before any fault armed for that call applies. A hook that runs another writer's whole
// operation there times the two against each other at that step. While the hook runs, no
// further pause happens (the other writer's calls are counted, not paused). An empty hook
// removes it; HostFaultReset removes it too.
void HostFaultSetPause(std::function<void(HostFaultOp op, uint32_t count)> hook);
