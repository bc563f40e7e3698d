#include "profile/store/space_allocator.h"

#include "profile/store/store_io.h"
#include "profile/store/store_links.h"
#include "profile/store/store_state.h"

namespace {

constexpr uint32_t kDesc = FREE_DESCRIPTOR_SIZE;

bool SitsInFront(uint32_t at, const FreeDescriptor& d) {
  return uint64_t{d.blockStart} == uint64_t{at} + kDesc;
}

uint64_t BlockEnd(const FreeDescriptor& d) {
  return uint64_t{d.blockStart} + d.blockSize;
}

void MakeEmpty(FreeDescriptor& d) {
  d.blockStart = 0;
  d.blockSize = 0;
  d.isEmpty = 1;
}

// Reads the descriptor at a link of the walk, checking the link and the block it names.
bool ReadListed(HostFile file, ChainGuard& guard, uint32_t at, FreeDescriptor& d) {
  if (!ChainStep(guard, at) || !ReadFreeDescriptor(file, at, d)) return false;
  return d.blockSize == 0 || CheckBlock(d.blockStart, d.blockSize, guard.fileEnd);
}

bool AddWouldOverflow(uint32_t base, uint32_t add) {
  if (uint64_t{base} + add <= 0xFFFFFFFFu) return false;
  Store().statusWord = PRF_FILE_IO_FAILED;
  return true;
}

}  // namespace

uint32_t AllocSpace(HostFile file, uint16_t size) {
  Store().statusWord = PRF_OK;
  SpaceHeader h;
  if (!ReadSpaceHeader(file, h)) return 0;
  uint32_t result = 0;
  if (size > h.freeBytes || h.firstFree == 0) {
    if (AddWouldOverflow(h.fileEnd, size)) return 0;
    result = h.fileEnd;
    h.fileEnd += size;
  } else {
    ChainGuard guard = MakeChainGuard(h.fileEnd, kDesc);
    uint32_t prev = 0;
    uint32_t at = h.firstFree;
    FreeDescriptor d;
    bool exactWithDescriptor = false;
    bool fits = false;
    for (;;) {
      if (!ReadListed(file, guard, at, d)) return 0;
      if (SitsInFront(at, d) && uint32_t{size} == uint64_t{d.blockSize} + kDesc) {
        exactWithDescriptor = true;
        break;
      }
      if (size <= d.blockSize) {
        fits = true;
        break;
      }
      if (d.nextFree == 0) break;
      prev = at;
      at = d.nextFree;
    }
    if (exactWithDescriptor) {
      // Descriptor and block leave together as one region starting at the descriptor.
      result = at;
      if (prev != 0) {
        FreeDescriptor p;
        if (!ReadFreeDescriptor(file, prev, p)) return 0;
        p.nextFree = d.nextFree;
        if (!WriteFreeDescriptor(file, prev, p)) return 0;
      } else {
        h.firstFree = d.nextFree;
      }
      h.freeBytes -= d.blockSize;
    } else if (fits) {
      // Cut from the front of the block.
      result = d.blockStart;
      d.blockSize -= size;
      if (d.blockSize != 0) {
        d.blockStart += size;
      } else {
        MakeEmpty(d);
      }
      if (!WriteFreeDescriptor(file, at, d)) return 0;
      h.freeBytes -= size;
    } else if (BlockEnd(d) == h.fileEnd) {
      // Nothing fits, but the highest block ends the file: extend it into new space.
      if (AddWouldOverflow(d.blockStart, size)) return 0;
      result = d.blockStart;
      h.freeBytes -= d.blockSize;
      h.fileEnd = d.blockStart + size;
      MakeEmpty(d);
      if (!WriteFreeDescriptor(file, at, d)) return 0;
    } else {
      if (AddWouldOverflow(h.fileEnd, size)) return 0;
      result = h.fileEnd;
      h.fileEnd += size;
    }
  }
  if (!WriteSpaceHeader(file, h)) return 0;
  return result;
}

uint32_t TakeDescriptorSlot(HostFile file, SpaceHeader& h, uint32_t excluded) {
  if (h.firstFree != 0) {
    ChainGuard guard = MakeChainGuard(h.fileEnd, kDesc);
    uint32_t prev = 0;
    FreeDescriptor prevDesc;
    uint32_t at = h.firstFree;
    while (at != 0) {
      FreeDescriptor d;
      if (!ChainStep(guard, at) || !ReadFreeDescriptor(file, at, d)) return 0;
      if (d.isEmpty != 0 && at != excluded) {
        if (prev != 0) {
          prevDesc.nextFree = d.nextFree;
          if (!WriteFreeDescriptor(file, prev, prevDesc)) return 0;
        } else {
          h.firstFree = d.nextFree;
        }
        return at;
      }
      prev = at;
      prevDesc = d;
      at = d.nextFree;
    }
  }
  if (AddWouldOverflow(h.fileEnd, kDesc)) return 0;
  const uint32_t slot = h.fileEnd;
  h.fileEnd += kDesc;
  return slot;
}

namespace {

// Releasing the block that ends the file: shorten it, then drop the highest free block as
// well when it now touches the end.
bool ShortenFile(HostFile file, SpaceHeader& h, uint32_t limit, uint16_t size) {
  h.fileEnd -= size;
  if (!WriteSpaceHeader(file, h)) return false;
  StoreShorten(file, h.fileEnd);
  ChainGuard guard = MakeChainGuard(limit, kDesc);
  uint32_t last = 0;
  FreeDescriptor lastDesc;
  for (uint32_t at = h.firstFree; at != 0;) {
    FreeDescriptor d;
    if (!ReadListed(file, guard, at, d)) return false;
    if (d.isEmpty == 0) {
      last = at;
      lastDesc = d;
    }
    at = d.nextFree;
  }
  if (last == 0 || BlockEnd(lastDesc) != h.fileEnd) return true;
  h.fileEnd -= lastDesc.blockSize;
  h.freeBytes -= lastDesc.blockSize;
  MakeEmpty(lastDesc);
  if (!WriteFreeDescriptor(file, last, lastDesc)) return false;
  if (!WriteSpaceHeader(file, h)) return false;
  StoreShorten(file, h.fileEnd);
  return true;
}

}  // namespace

bool FreeSpace(HostFile file, uint32_t offset, uint16_t size) {
  Store().statusWord = PRF_OK;
  if (offset == 0 || size == 0) return true;
  SpaceHeader h;
  if (!ReadSpaceHeader(file, h)) return false;
  const uint32_t limit = h.fileEnd;
  if (!CheckBlock(offset, size, limit)) return false;
  const uint32_t end = offset + size;  // cannot wrap: end <= fileEnd

  if (end == h.fileEnd) return ShortenFile(file, h, limit, size);

  if (h.firstFree == 0) {
    if (AddWouldOverflow(h.fileEnd, kDesc)) return false;
    const uint32_t slot = h.fileEnd;
    h.fileEnd += kDesc;
    h.firstFree = slot;
    h.freeBytes += size;
    if (!WriteSpaceHeader(file, h)) return false;
    return WriteFreeDescriptor(file, slot, FreeDescriptor{0, offset, size, 0});
  }

  // Find the descriptor the released block meets: one whose block ends at offset, one
  // sitting in front of its block right behind the released region, or the first one
  // above it. Empty descriptors never stop the walk; without a stop, the last one is D.
  ChainGuard guard = MakeChainGuard(limit, kDesc);
  uint32_t prev = 0;
  FreeDescriptor prevDesc;
  uint32_t at = h.firstFree;
  FreeDescriptor d;
  for (;;) {
    if (!ReadListed(file, guard, at, d)) return false;
    if (d.isEmpty == 0 &&
        (BlockEnd(d) == offset || (end == at && SitsInFront(at, d)) || d.blockStart >= offset)) {
      break;
    }
    if (d.nextFree == 0) break;
    prev = at;
    prevDesc = d;
    at = d.nextFree;
  }

  if (d.isEmpty == 0 && (BlockEnd(d) == offset || end == d.blockStart)) {
    // Merge with D, and with the next non-empty block when the two now touch.
    if (end == d.blockStart) d.blockStart = offset;
    d.blockSize += size;
    uint32_t next = d.nextFree;
    FreeDescriptor n;
    bool haveNext = false;
    while (next != 0) {
      if (!ReadListed(file, guard, next, n)) return false;
      if (n.isEmpty == 0) {
        haveNext = true;
        break;
      }
      next = n.nextFree;
    }
    if (haveNext && n.blockStart == BlockEnd(d)) {
      d.blockSize += n.blockSize;
      MakeEmpty(n);
      if (!WriteFreeDescriptor(file, next, n)) return false;
    }
    if (!WriteFreeDescriptor(file, at, d)) return false;
    h.freeBytes += size;
    return WriteSpaceHeader(file, h);
  }

  if (d.isEmpty == 0 && end == at && SitsInFront(at, d)) {
    // Move D to the start of the released region; the 13 bytes it stood on join the block.
    if (prev != 0) {
      prevDesc.nextFree = offset;
      if (!WriteFreeDescriptor(file, prev, prevDesc)) return false;
    } else {
      h.firstFree = offset;
    }
    d.blockStart = offset + kDesc;
    d.blockSize += size;
    if (!WriteFreeDescriptor(file, offset, d)) return false;
    h.freeBytes += size;
    return WriteSpaceHeader(file, h);
  }

  if (d.isEmpty == 0 && d.blockStart >= offset) {
    // A descriptor of its own, linked in front of D.
    const uint32_t slot = TakeDescriptorSlot(file, h, prev != 0 ? prev : at);
    if (slot == 0) return false;
    if (prev != 0) {
      FreeDescriptor p;
      if (!ReadFreeDescriptor(file, prev, p)) return false;
      p.nextFree = slot;
      if (!WriteFreeDescriptor(file, prev, p)) return false;
    } else {
      h.firstFree = slot;
    }
    h.freeBytes += size;
    if (!WriteSpaceHeader(file, h)) return false;
    return WriteFreeDescriptor(file, slot, FreeDescriptor{at, offset, size, 0});
  }

  // Above every free block: a descriptor of its own behind the last one.
  const uint32_t slot = TakeDescriptorSlot(file, h, at);
  if (slot == 0) return false;
  FreeDescriptor last;
  if (!ReadFreeDescriptor(file, at, last)) return false;
  last.nextFree = slot;
  if (!WriteFreeDescriptor(file, at, last)) return false;
  h.freeBytes += size;
  if (!WriteSpaceHeader(file, h)) return false;
  return WriteFreeDescriptor(file, slot, FreeDescriptor{0, offset, size, 0});
}

uint32_t AllocAndWrite(HostFile file, const void* bytes, uint16_t size) {
  const uint32_t offset = AllocSpace(file, size);
  if (offset == 0) return 0;
  return StoreWrite(file, offset, bytes, size) ? offset : 0;
}
