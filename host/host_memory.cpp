#include "host/host_memory.h"

#include <new>

namespace {
struct MemoryFault {
  uint32_t calls = 0;
  uint32_t nth = 0;  // 0: nothing armed
  bool persistent = false;
};
MemoryFault& Fault() {
  static MemoryFault fault;
  return fault;
}
}  // namespace

bool HostResizeBlock(HostBlock& block, size_t size) {
  auto& f = Fault();
  if (f.nth != 0) {
    uint32_t n = ++f.calls;
    if (n == f.nth || (f.persistent && n > f.nth)) return false;
  }
  try {
    block.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void HostMemoryFaultArm(uint32_t nth, bool persistent) {
  Fault() = MemoryFault{0, nth, persistent};
}

void HostMemoryFaultReset() { Fault() = MemoryFault{}; }
