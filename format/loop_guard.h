// Brent's cycle finding over one chain of records, in constant memory: the one defence
// against a chain of a classic file that comes back to a record it passed.
//
// Pass(link) is called with each record offset of the chain, in order, before the record is
// followed. It returns false when link is the record it remembered (the one reached at the
// last power-of-two step): the chain has come back to it. Only offsets are compared, so no
// record is read twice; a loop is found within about two rounds of it, however long the
// chain before it. Offset 0 (no record) is never a link passed.
//
// A walk that must stop at the first record met again (and name the link that leads back
// to it) finds that record with FirstRepeat in classic_walk.h, on the same guard.
#pragma once

#include <cstdint>

namespace profkit {

struct LoopGuard {
  uint32_t saved = 0;  // the record remembered at the last power-of-two step (0: none yet)
  uint32_t power = 1;
  uint32_t sinceSaved = 0;

  bool Pass(uint32_t link) {
    if (link == saved) return false;
    if (++sinceSaved == power) {
      saved = link;
      power = power < 0x80000000u ? power * 2 : power;
      sinceSaved = 0;
    }
    return true;
  }
};

}  // namespace profkit
