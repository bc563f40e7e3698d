// Following the chains of a classic profile image: the one bounded walker that the
// structural checker, prftool's readers and the host's classic reader share.
//
// A chain is a list of records of one size linked by absolute offsets, each record's link
// to the next being its first field (the application chain from the header's firstApp, a
// key chain from an application's firstKey, the free list from firstFree); 0 ends it. The
// image is outside input, so a link is followed only when the whole record it names lies in
// [20, limit): outside the header and inside the bytes that count (the caller's choice: the
// header's fileEnd, the image's length, or the smaller of the two).
//
// WalkClassicChain hands each record of the chain to the visitor once, in chain order, and
// stops at the first of: the end of the chain, a link outside [20, limit), a link back to a
// record already handed over, a record that cannot be fetched, or a visitor that says stop.
// The loop defence is Brent's (loop_guard.h): before the records are handed over, the
// chain's links are followed once in constant memory to find the first record met again,
// so the walk stops exactly at the link that leads back, whatever the chain's length, and
// holds no record of where it has been. Every walk ends: a chain has at most as many
// distinct records as the image has offsets.
//
// The image is any type with the two members of ClassicImage below: Inside(offset, size) and
// At(offset, size), which returns a pointer good until its next call, or null when the bytes
// cannot be had (a file read in windows; the image keeps its own reason). ClassicImage is
// the one for bytes all in memory, or fetched through a function.
#pragma once

#include <cstdint>
#include <functional>

#include "format/classic_records.h"
#include "format/le_bytes.h"
#include "format/loop_guard.h"

namespace profkit {

struct ClassicImage {
  const uint8_t* bytes = nullptr;  // the whole image, when fetch is not set
  std::function<const uint8_t*(uint32_t offset, uint32_t size)> fetch;
  uint64_t limit = 0;  // no record, name or value may reach past it

  // True when [offset, offset + size) lies in [20, limit).
  bool Inside(uint32_t offset, uint64_t size) const {
    return offset >= PROFILE_HEADER_SIZE && offset <= limit && size <= limit - offset;
  }
  // The size bytes at offset (REQUIRES: Inside); null when fetch cannot have them.
  const uint8_t* At(uint32_t offset, uint32_t size) const {
    return fetch ? fetch(offset, size) : bytes + offset;
  }
};

enum class ChainEnd {
  kEnd,         // a link of 0: the chain ended
  kOutside,     // link names a record that does not lie wholly in [20, limit)
  kLoop,        // link names a record of the chain already handed over
  kUnreadable,  // the fetch of the record at link failed
  kStopped,     // the visitor returned false for the record at link
};

struct ChainStop {
  ChainEnd end = ChainEnd::kEnd;
  uint32_t link = 0;       // the link not followed (kStopped: the record the visitor stopped at)
  uint32_t linkField = 0;  // the offset of the field that holds it
};

namespace classic_walk_detail {

// The link stored in the record at offset, or false when there is none to follow: offset
// is 0, the record does not lie inside, or its bytes cannot be had.
template <class Image>
bool Next(const Image& image, uint32_t recordSize, uint32_t offset, uint32_t* next) {
  if (offset == 0 || !image.Inside(offset, recordSize)) return false;
  const uint8_t* p = image.At(offset, 4);
  if (p == nullptr) return false;
  *next = GetU32(p + CHAIN_NEXT);
  return true;
}

// How many records of the chain come before the first one met again; false when the chain
// does not come back (it ends, or runs outside or into bytes that cannot be had: the walk
// itself meets that). Brent's guard finds the loop and its length; two cursors that far
// apart then meet at its first record.
template <class Image>
bool FirstRepeat(const Image& image, uint32_t first, uint32_t recordSize, uint64_t* distinct) {
  if (first == 0) return false;
  LoopGuard guard;
  for (uint32_t at = first; guard.Pass(at);) {
    if (!Next(image, recordSize, at, &at) || at == 0) return false;
  }
  const uint32_t loopLength = guard.sinceSaved + 1;
  uint32_t ahead = first;
  for (uint32_t i = 0; i < loopLength; ++i) {
    if (!Next(image, recordSize, ahead, &ahead)) return false;
  }
  uint32_t behind = first;
  uint64_t before = 0;  // records before the loop's first one
  while (behind != ahead) {
    if (!Next(image, recordSize, behind, &behind) || !Next(image, recordSize, ahead, &ahead)) {
      return false;
    }
    ++before;
  }
  *distinct = before + loopLength;
  return true;
}

}  // namespace classic_walk_detail

// Follows the chain that starts with the link first, stored at firstField, handing each
// record to visit(offset, linkField, record): the record at offset, reached through the link
// stored at linkField; record holds its recordSize bytes until the visitor fetches anything
// else; false stops the walk. It stops with kLoop once limit records were handed over, and
// otherwise at the chain's end, a link outside the file or a record that cannot be fetched.
// Without a limit a looping chain is the visitor's to stop (one that marks what it passed).
template <class Image, class Visit>
ChainStop FollowClassicChain(const Image& image, uint32_t first, uint32_t firstField,
                             uint32_t recordSize, Visit&& visit, uint64_t limit = UINT64_MAX) {
  uint32_t link = first;
  uint32_t linkField = firstField;
  for (uint64_t handed = 0; link != 0; ++handed) {
    if (handed == limit) return {ChainEnd::kLoop, link, linkField};
    if (!image.Inside(link, recordSize)) return {ChainEnd::kOutside, link, linkField};
    const uint8_t* record = image.At(link, recordSize);
    if (record == nullptr) return {ChainEnd::kUnreadable, link, linkField};
    const uint32_t next = GetU32(record + CHAIN_NEXT);
    if (!visit(link, linkField, record)) return {ChainEnd::kStopped, link, linkField};
    linkField = link + CHAIN_NEXT;
    link = next;
  }
  return {ChainEnd::kEnd, 0, linkField};
}

// The same, the chain first walked for a loop: a looping chain hands each of its records
// once and then stops with kLoop at the link that would hand one again.
template <class Image, class Visit>
ChainStop WalkClassicChain(const Image& image, uint32_t first, uint32_t firstField,
                           uint32_t recordSize, Visit&& visit) {
  uint64_t distinct = 0;
  const bool loops = classic_walk_detail::FirstRepeat(image, first, recordSize, &distinct);
  return FollowClassicChain(image, first, firstField, recordSize, visit,
                            loops ? distinct : UINT64_MAX);
}

}  // namespace profkit
