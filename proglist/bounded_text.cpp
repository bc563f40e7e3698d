/*
 * Searches for terminators without reading at or past end.
 */
#include "proglist/bounded_text.h"

#include <cstring>

namespace profkit {

long TextLengthWithin(const char* text, const char* end) {
  const void* nul = std::memchr(text, '\0', static_cast<size_t>(end - text));
  if (nul == nullptr) return -1;
  return static_cast<const char*>(nul) - text;
}

size_t StringListLengthWithin(const uint8_t* list, const uint8_t* end) {
  // Requiring p + 1 < end keeps p[1] inside; bytes 'a' 0 'b' 0 0 give 5.
  for (const uint8_t* p = list; p + 1 < end; ++p) {
    if (p[0] == 0 && p[1] == 0) return static_cast<size_t>(p + 2 - list);
  }
  return 0;
}

}  // namespace profkit
