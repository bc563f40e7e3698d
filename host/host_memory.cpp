#include "host/host_memory.h"

#include <sys/mman.h>

#include <new>
#include <utility>

#include "host/host_system.h"

namespace profkit {

namespace {
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
constexpr size_t kLargeBlock = size_t{4} << 20;

// A large block is about to be touched from end to end (filled, then read or written whole):
// ask for huge pages before the first touch, which spares one page fault per 4 KB. Only a
// hint; the block is the same without it.
void AdviseHugePages(uint8_t* data, size_t size) {
  if (size < kLargeBlock) return;
  auto start = reinterpret_cast<uintptr_t>(data);
  uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  uintptr_t last = (start + size) & ~(kHugePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
}  // namespace

bool HostResizeBlock(HostBlock& block, size_t size) {
  return HostSystemInUse().resizeBlock(block, size);
}

bool HostAllocateRawBlock(HostRawBlock& block, size_t size) {
  return HostSystemInUse().allocateRawBlock(block, size);
}

bool host_real::ResizeBlock(HostBlock& block, size_t size) {
  try {
    if (size > block.capacity() && size >= kLargeBlock) {
      block.reserve(size);
      AdviseHugePages(block.data(), size);
    }
    block.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool host_real::AllocateRawBlock(HostRawBlock& block, size_t size) {
  // Default-initialised: the bytes are left as the allocator hands them out.
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
  if (bytes == nullptr) return false;
  block.bytes = std::move(bytes);
  block.size = size;
  return true;
}

}  // namespace profkit
