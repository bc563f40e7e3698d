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
// ClassicImage::fetch, when set, supplies the bytes as the walk reaches them (a file read in
// windows): it returns a pointer good until its next call, or null when the bytes cannot be
// had (the fetch keeps its own reason). Without fetch the bytes are all in memory at bytes.
#pragma once

#include <cstdint>
#include <functional>

#include "format/classic_records.h"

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

// visit(offset, linkField, record): the record at offset, reached through the link stored
// at linkField; record holds its recordSize bytes until the visitor fetches anything else.
using ChainVisitor =
    std::function<bool(uint32_t offset, uint32_t linkField, const uint8_t* record)>;

// Walks the chain that starts with the link first, stored at firstField.
ChainStop WalkClassicChain(const ClassicImage& image, uint32_t first, uint32_t firstField,
                           uint32_t recordSize, const ChainVisitor& visit);
