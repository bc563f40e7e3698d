#include "profile/store/space_allocator.h"

#include "profile/store/store_io.h"
#include "profile/store/store_links.h"
#include "profile/store/store_state.h"

namespace profkit {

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

// The first block given back: its descriptor goes at the end of the file and starts the list.
bool StartFreeList(HostFile file, SpaceHeader& h, uint32_t offset, uint16_t size) {
  if (AddWouldOverflow(h.fileEnd, kDesc)) return false;
  const uint32_t slot = h.fileEnd;
  h.fileEnd += kDesc;
  h.firstFree = slot;
  h.freeBytes += size;
  if (!WriteSpaceHeader(file, h)) return false;
  return WriteFreeDescriptor(file, slot, FreeDescriptor{0, offset, size, 0});
}

// Where a released block [offset, end) meets the free list: D at `at`, and the descriptor
// before it (prev 0: D is the first).
struct MeetingPlace {
  uint32_t prev = 0;
  FreeDescriptor prevDesc;
  uint32_t at = 0;
  FreeDescriptor d;
};

// Finds the descriptor the released block meets: one whose block ends at offset, one
// sitting in front of its block right behind the released region, or the first one
// above it. Empty descriptors never stop the walk; without a stop, the last one is D.
bool FindMeetingPlace(HostFile file, ChainGuard& guard, const SpaceHeader& h, uint32_t offset,
                      uint32_t end, MeetingPlace& m) {
  m.at = h.firstFree;
  for (;;) {
    if (!ReadListed(file, guard, m.at, m.d)) return false;
    const FreeDescriptor& d = m.d;
    if (d.isEmpty == 0 && (BlockEnd(d) == offset || (end == m.at && SitsInFront(m.at, d)) ||
                           d.blockStart >= offset)) {
      return true;
    }
    if (d.nextFree == 0) return true;
    m.prev = m.at;
    m.prevDesc = d;
    m.at = d.nextFree;
  }
}

// The released block touches D's block: merged with it, and with the next non-empty block
// when the two now touch.
bool MergeWithBlock(HostFile file, ChainGuard& guard, SpaceHeader& h, MeetingPlace& m,
                    uint32_t offset, uint32_t end, uint16_t size) {
  FreeDescriptor& d = m.d;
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
  if (!WriteFreeDescriptor(file, m.at, d)) return false;
  h.freeBytes += size;
  return WriteSpaceHeader(file, h);
}

// D sits right behind the released region: it moves to the region's start, and the 13
// bytes it stood on join the block.
bool MoveDescriptorBack(HostFile file, SpaceHeader& h, MeetingPlace& m, uint32_t offset,
                        uint16_t size) {
  if (m.prev != 0) {
    m.prevDesc.nextFree = offset;
    if (!WriteFreeDescriptor(file, m.prev, m.prevDesc)) return false;
  } else {
    h.firstFree = offset;
  }
  m.d.blockStart = offset + kDesc;
  m.d.blockSize += size;
  if (!WriteFreeDescriptor(file, offset, m.d)) return false;
  h.freeBytes += size;
  return WriteSpaceHeader(file, h);
}

// D's block lies above the released one: a descriptor of its own, linked in front of D.
bool LinkInFront(HostFile file, SpaceHeader& h, const MeetingPlace& m, uint32_t offset,
                 uint16_t size) {
  const uint32_t slot = TakeDescriptorSlot(file, h, m.prev != 0 ? m.prev : m.at);
  if (slot == 0) return false;
  if (m.prev != 0) {
    FreeDescriptor p;
    if (!ReadFreeDescriptor(file, m.prev, p)) return false;
    p.nextFree = slot;
    if (!WriteFreeDescriptor(file, m.prev, p)) return false;
  } else {
    h.firstFree = slot;
  }
  h.freeBytes += size;
  if (!WriteSpaceHeader(file, h)) return false;
  return WriteFreeDescriptor(file, slot, FreeDescriptor{m.at, offset, size, 0});
}

// Above every free block: a descriptor of its own behind the last one, at `last`.
bool LinkBehindLast(HostFile file, SpaceHeader& h, uint32_t last, uint32_t offset, uint16_t size) {
  const uint32_t slot = TakeDescriptorSlot(file, h, last);
  if (slot == 0) return false;
  FreeDescriptor lastDesc;
  if (!ReadFreeDescriptor(file, last, lastDesc)) return false;
  lastDesc.nextFree = slot;
  if (!WriteFreeDescriptor(file, last, lastDesc)) return false;
  h.freeBytes += size;
  if (!WriteSpaceHeader(file, h)) return false;
  return WriteFreeDescriptor(file, slot, FreeDescriptor{0, offset, size, 0});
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
  if (h.firstFree == 0) return StartFreeList(file, h, offset, size);

  ChainGuard guard = MakeChainGuard(limit, kDesc);
  MeetingPlace m;
  if (!FindMeetingPlace(file, guard, h, offset, end, m)) return false;
  const FreeDescriptor& d = m.d;
  if (d.isEmpty == 0 && (BlockEnd(d) == offset || end == d.blockStart)) {
    return MergeWithBlock(file, guard, h, m, offset, end, size);
  }
  if (d.isEmpty == 0 && end == m.at && SitsInFront(m.at, d)) {
    return MoveDescriptorBack(file, h, m, offset, size);
  }
  if (d.isEmpty == 0 && d.blockStart >= offset) return LinkInFront(file, h, m, offset, size);
  return LinkBehindLast(file, h, m.at, offset, size);
}

uint32_t AllocAndWrite(HostFile file, const void* bytes, uint16_t size) {
  const uint32_t offset = AllocSpace(file, size);
  if (offset == 0) return 0;
  return StoreWrite(file, offset, bytes, size) ? offset : 0;
}

}  // namespace profkit
