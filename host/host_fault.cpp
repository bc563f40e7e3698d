#include "host/host_fault.h"

#include <csignal>
#include <mutex>
#include <vector>

#include "host/host_fault_point.h"

namespace {

struct ArmedFault {
  HostFaultOp op;
  uint32_t first;  // the count of the first call hit
  HostFaultKind kind;
  bool persistent;
};

struct FaultState {
  uint32_t counts[HOST_FAULT_OP_COUNT] = {};
  std::vector<ArmedFault> armed;
  bool fired = false;
  std::optional<uint32_t> freeSpace;
  std::function<void(HostFaultOp, uint32_t)> pause;
  bool pausing = false;
};

// Never destroyed: exit handlers (the store's, writing held changes) use files after static
// destructors ran, and a detached host thread may still allocate.
std::mutex& Lock() {
  static auto* lock = new std::mutex;
  return *lock;
}
FaultState& Faults() {
  static auto* state = new FaultState;
  return *state;
}

}  // namespace

std::optional<HostFaultKind> HostFaultPoint(HostFaultOp op) {
  std::unique_lock l(Lock());
  FaultState& st = Faults();
  const uint32_t n = ++st.counts[static_cast<int>(op)];
  if (st.pause && !st.pausing && op <= HostFaultOp::kDelete) {
    st.pausing = true;
    // A copy, run without the lock: the hook makes host calls of its own, and may replace
    // or remove itself.
    const auto hook = st.pause;
    l.unlock();
    hook(op, n);
    l.lock();
    Faults().pausing = false;
  }
  for (const ArmedFault& f : st.armed) {
    if (f.op == op && (n == f.first || (f.persistent && n > f.first))) {
      st.fired = true;
      if (f.kind == HostFaultKind::kKill) ::raise(SIGKILL);
      return f.kind;
    }
  }
  return std::nullopt;
}

HostError HostFaultError(HostFaultKind kind) {
  switch (kind) {
    case HostFaultKind::kNoSpace:
      return HOST_DISK_FULL;
    case HostFaultKind::kInterrupt:
      return HOST_INTERRUPTED;
    default:
      return HOST_GEN_FAILURE;
  }
}

std::optional<uint32_t> HostFaultPinnedFreeSpace() {
  std::lock_guard l(Lock());
  return Faults().freeSpace;
}

void HostFaultArm(HostFaultOp op, uint32_t nth, HostFaultKind kind, bool persistent) {
  std::lock_guard l(Lock());
  FaultState& st = Faults();
  st.armed.push_back({op, st.counts[static_cast<int>(op)] + nth, kind, persistent});
}

void HostFaultReset() {
  std::lock_guard l(Lock());
  Faults() = FaultState{};
}

uint32_t HostFaultCount(HostFaultOp op) {
  std::lock_guard l(Lock());
  return Faults().counts[static_cast<int>(op)];
}

bool HostFaultFired() {
  std::lock_guard l(Lock());
  return Faults().fired;
}

void HostFaultSetFreeSpace(std::optional<uint32_t> bytes) {
  std::lock_guard l(Lock());
  Faults().freeSpace = bytes;
}

void HostFaultSetPause(std::function<void(HostFaultOp op, uint32_t count)> hook) {
  std::lock_guard l(Lock());
  Faults().pause = std::move(hook);
}
