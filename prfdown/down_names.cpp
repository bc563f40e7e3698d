#include "prfdown/down_names.h"

#include <cstdint>

namespace profkit {

size_t FindLastDot(const NlsInfo& nls, const std::string& path) {
  // The file's own name starts after the last "/" byte, whatever character it ends.
  const size_t slash = path.rfind('/');
  size_t i = slash == std::string::npos ? 0 : slash + 1;
  size_t last = std::string::npos;
  while (i < path.size()) {
    uint8_t b = static_cast<uint8_t>(path[i]);
    if (nls.doubleByte != 0 && IsLeadByte(nls, b)) {
      // A lead byte and its trail form one character; the trail is never a "." of its own.
      // A lead byte at the very end stands alone.
      i += 2;
      continue;
    }
    if (b == '.') last = i;
    ++i;
  }
  return last;
}

std::string DeriveSideName(const NlsInfo& nls, const std::string& path, const char* suffix) {
  size_t dot = FindLastDot(nls, path);
  std::string name = dot == std::string::npos ? path : path.substr(0, dot);
  name += suffix;
  return name;
}

}  // namespace profkit
