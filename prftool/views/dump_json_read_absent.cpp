// ParseDumpJson for a build without the JSON library: `make` needs only a compiler and
// CMake, so prftool builds without it and `load` says what it lacks.
#include "prftool/views/dump_json_read.h"

namespace profkit {

bool ParseDumpJson(std::string_view, ProfileContents*, std::string* error, uint16_t) {
  *error =
      "this prftool was built without a JSON reader (install nlohmann-json3-dev and build "
      "again)";
  return false;
}

}  // namespace profkit
