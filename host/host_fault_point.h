// The host's side of its test seam (host_fault.h): every call a test may fault asks
// HostFaultPoint first. For host/ only.
#pragma once

#include <cstdint>
#include <optional>

#include "host/host_error.h"
#include "host/host_fault.h"

// Counts one call of op, runs the pause hook, and says which fault applies to this call,
// if any (a kKill one does not return). Safe from any thread.
std::optional<HostFaultKind> HostFaultPoint(HostFaultOp op);

// The host code a faulted file call fails with.
HostError HostFaultError(HostFaultKind kind);

// The free space pinned with HostFaultSetFreeSpace, if any.
std::optional<uint32_t> HostFaultPinnedFreeSpace();
