// The file space allocator: blocks of a profile file handed out and taken back inside the
// file itself.
//
// State lives only in the file: the header's fileEnd, freeBytes and firstFree (bytes
// 8..19) and the chain of 13-byte FreeDescriptors from firstFree, whose non-empty members
// are in ascending blockStart order. Invariant kept by every call that succeeds:
// freeBytes = sum of blockSize over the non-empty descriptors. The byte layout a sequence
// of calls leaves is part of the file format (other writers and readers rely on it), so
// each call performs its reads and writes in one fixed order, described in
// docs/format.md ("Space allocation").
//
// All calls go through StoreRead/StoreWrite and stop at the first failure, leaving the
// status word it set (PRF_FILE_IO_FAILED or PRF_WRITE_FAILED). Their writes belong to the
// caller's unit (store_unit.h), which takes them back when it fails; outside a unit each
// write is a unit of its own. Links read from the file are checked (store_links.h); a descriptor
// link or a free block outside [20, fileEnd) fails as a read does.
#pragma once

#include <cstdint>

#include "format/classic_records.h"
#include "host/host_file.h"

namespace profkit {

// Obtains a block of size bytes (size >= 1): first fit over ascending addresses, an exact
// fit of a descriptor in front of its block (size = blockSize + 13) taking the descriptor
// too, the highest free block extended when it ends the file, else new space at fileEnd.
// Allocation does not lengthen the file; the first write to the block does. Returns the
// block's offset, or 0 on failure (header then not written). A request that would carry
// fileEnd past 2^32 - 1 fails with PRF_FILE_IO_FAILED.
uint32_t AllocSpace(HostFile file, uint16_t size);

// Gives back [offset, offset + size). Offset or size 0: succeeds at once. A block ending
// at fileEnd shortens the file (twice, when the highest free block then ends the file);
// otherwise it merges with its neighbours, moves a descriptor that sits right behind it,
// or gets a descriptor of its own inserted in address order. A block outside
// [20, fileEnd) is refused with PRF_FILE_IO_FAILED.
bool FreeSpace(HostFile file, uint32_t offset, uint16_t size);

// Returns an offset where a new descriptor may be written: the first empty descriptor on
// the list other than `excluded` (unlinked from the list; its predecessor written back, or
// h.firstFree changed), else h.fileEnd (h.fileEnd += 13). Works on the caller's copy of
// the header, which the caller writes back. Returns 0 on a failed read or write.
uint32_t TakeDescriptorSlot(HostFile file, SpaceHeader& h, uint32_t excluded);

// AllocSpace(size), then StoreWrite of the bytes there. Returns the offset, or 0.
uint32_t AllocAndWrite(HostFile file, const void* bytes, uint16_t size);

}  // namespace profkit
