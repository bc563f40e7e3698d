#include "proglist/program_list_names.h"

#include <cstring>

namespace profkit {

namespace {

// The three digits of a list number: n / 100, (n mod 100) / 10, n mod 10, each added to
// '0'. Above 999 the first "digit" goes past '9', as the numbering never lets happen.
void PutDigits(uint16_t n, char* at) {
  at[0] = static_cast<char>('0' + n / 100);
  at[1] = static_cast<char>('0' + (n % 100) / 10);
  at[2] = static_cast<char>('0' + n % 10);
  at[3] = '\0';
}

}  // namespace

void GroupAppName(uint16_t n, char* out) {
  std::memcpy(out, "VX_ProgramList", 14);
  PutDigits(n, out + 14);
}

void PibKeyName(uint16_t n, char* out) {
  std::memcpy(out, "PibEntry", 8);
  PutDigits(n, out + 8);
}

}  // namespace profkit
