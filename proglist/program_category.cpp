#include "proglist/program_category.h"

namespace profkit {

bool IsProgramCategory(uint8_t c) {
  const auto s = static_cast<int8_t>(c);
  return s >= 0 && s <= 20 && s != 5 && s != 6 && s != 8 && s != 9;
}

}  // namespace profkit
