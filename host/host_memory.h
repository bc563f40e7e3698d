// Memory blocks. Allocation whose failure has an outcome of its own (a message, an error
// code) goes through HostResizeBlock, so tests can make it fail (HostFaultOp::kAllocate of
// host_fault.h).
//
// HostResizeBlock sets block to exactly size bytes, keeping the common prefix; new bytes are
// zero. On failure (real or injected) block is left as it was and false is returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace profkit {

using HostBlock = std::vector<uint8_t>;

bool HostResizeBlock(HostBlock& block, size_t size);

// A block whose bytes start undefined, for a buffer that is written in full before any of it
// is read (it spares filling a large block with zeros that are overwritten at once). Meant
// for short-lived working buffers: no huge pages are asked for, which would cost more to
// obtain than such a buffer spares. It owns
// its bytes; HostAllocateRawBlock replaces what it held. Failure (real or injected, counted
// with HostResizeBlock's calls) leaves the block as it was and returns false.
struct HostRawBlock {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  uint8_t* data() { return bytes.get(); }
};

bool HostAllocateRawBlock(HostRawBlock& block, size_t size);

}  // namespace profkit
