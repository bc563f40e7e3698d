// Memory blocks. Allocation whose failure has an outcome of its own (a message, an error
// code) goes through HostResizeBlock, so tests can make it fail.
//
// HostResizeBlock sets block to exactly size bytes, keeping the common prefix; new bytes are
// zero. On failure (real or injected) block is left as it was and false is returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using HostBlock = std::vector<uint8_t>;

bool HostResizeBlock(HostBlock& block, size_t size);

// TEST ONLY: make the nth HostResizeBlock call from now fail (persistent: that one and all
// later ones). HostMemoryFaultReset() clears it.
void HostMemoryFaultArm(uint32_t nth, bool persistent = false);
void HostMemoryFaultReset();
