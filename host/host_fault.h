// Test seam of the host file layer: make the Nth seek, read or write fail or come up
// short, make the Nth rename or delete fail, count the calls, and pin the free space that
// HostFreeSpace reports.
//
// TEST ONLY. Production code never arms a fault; with nothing armed every call goes to the
// real file unchanged. Calls are counted over all files from the last HostFaultReset().
#pragma once

#include <cstdint>
#include <optional>

enum class HostFaultOp { kSeek, kRead, kWrite, kFlush, kSetSize, kRename, kDelete };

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
