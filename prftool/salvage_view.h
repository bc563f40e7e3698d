// What repair would write, without writing it: the contents SalvageProfile (profile_salvage.h)
// recovers, less what the engine cannot store (a name past the limits every edit is held to,
// an application left without keys), as dump --salvage prints it.
#pragma once

#include <cstddef>

#include "access/profile_contents.h"
#include "access/profile_salvage.h"

namespace profkit {

struct SalvageView {
  ProfileContents contents;  // in the order found
  size_t keys = 0;           // keys in contents
  size_t losses = 0;         // salvage's losses and the ones the engine's limits add
};

SalvageView ViewSalvage(const SalvageResult& salvage);

}  // namespace profkit
