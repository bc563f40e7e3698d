#include "host/host_memory.h"

#include <sys/mman.h>

#include <new>

namespace {
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
constexpr size_t kLargeBlock = size_t{4} << 20;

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
    if (size > block.capacity() && size >= kLargeBlock) {
      // A large block is about to be touched from end to end (zero-filled, then read or
      // written whole): ask for huge pages before the first touch, which spares one page
      // fault per 4 KB. Only a hint; the block is the same without it.
      block.reserve(size);
      auto start = reinterpret_cast<uintptr_t>(block.data());
      uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
      uintptr_t last = (start + size) & ~(kHugePage - 1);
      if (last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
      }
    }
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
