// The bits of the service option word (StoreState::optionWord): set by the service for the
// program (SetServiceOptions), read by the store's writes. Only write-through has a bit.
#pragma once

#include <cstdint>

namespace profkit {

// While set, every unit's changes are synced to the device before the call returns; while
// clear, the store holds them and writes them together later (store_unit.h).
constexpr uint32_t SERVICE_OPTION_WRITE_THROUGH = 0x4000;

}  // namespace profkit
