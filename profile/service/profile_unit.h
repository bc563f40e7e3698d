// Units of several profile changes: the changes made between BeginProfileUnit and
// EndProfileUnit reach the file together or not at all (the store's units, store_unit.h).
//
// Every write request is a unit of its own; these calls group several, as a program-list
// operation or a batch of edits does. Units nest; only the outermost one reaches the file,
// when it ends with commit != 0. EndProfileUnit(0) takes back every change made since the
// matching BeginProfileUnit (the file never saw them) and returns 0. EndProfileUnit(1)
// returns 1, or 0 when the changes could not be written: the file is then as it was before
// the unit, and the error hook got PRF_WRITE_FAILED.
//
// Not requests: they take the service lock for their span only, and may be called with the
// program-list lock held. Every BeginProfileUnit needs its EndProfileUnit.
#pragma once

#include <cstdint>

#include "profile/store/store_unit.h"

namespace profkit {

using ProfileUnit = StoreUnitMark;

ProfileUnit BeginProfileUnit();
uint16_t EndProfileUnit(const ProfileUnit& unit, uint16_t commit);

}  // namespace profkit
