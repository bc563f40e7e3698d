// The host's national upper-case mapping: ASCII letters on every code page, and on code
// page 850 also its accented lower-case letters that have an upper-case form in the page.
// On a double-byte code page the two bytes of a double-byte character are left as they are.
#pragma once

#include <cstdint>

namespace profkit {

// Converts the NUL-terminated text in place for the code page (0: the process's own).
void HostUpperCase(uint16_t codePage, char* text);

}  // namespace profkit
