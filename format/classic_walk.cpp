#include "format/classic_walk.h"

#include "format/le_bytes.h"
#include "format/loop_guard.h"

namespace {

// The link stored in the record at offset, or false when there is none to follow: offset
// is 0, the record does not lie inside, or its bytes cannot be had.
bool Next(const ClassicImage& image, uint32_t recordSize, uint32_t offset, uint32_t* next) {
  if (offset == 0 || !image.Inside(offset, recordSize)) return false;
  const uint8_t* p = image.At(offset, 4);
  if (p == nullptr) return false;
  *next = GetU32(p + CHAIN_NEXT);
  return true;
}

// How many records of the chain come before the first one met again, and that record;
// false when the chain does not come back (it ends, or runs outside or into bytes that
// cannot be fetched: the walk itself meets that). Brent's guard finds the loop and its
// length; two cursors that far apart then meet at its first record.
bool FirstRepeat(const ClassicImage& image, uint32_t first, uint32_t recordSize, uint64_t* distinct,
                 uint32_t* repeated) {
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
  *repeated = behind;
  return true;
}

}  // namespace

ChainStop WalkClassicChain(const ClassicImage& image, uint32_t first, uint32_t firstField,
                           uint32_t recordSize, const ChainVisitor& visit) {
  uint64_t distinct = 0;
  uint32_t repeated = 0;
  const bool loops = FirstRepeat(image, first, recordSize, &distinct, &repeated);
  uint32_t link = first;
  uint32_t linkField = firstField;
  for (uint64_t handed = 0; link != 0; ++handed) {
    if (loops && handed == distinct) return {ChainEnd::kLoop, link, linkField};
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
