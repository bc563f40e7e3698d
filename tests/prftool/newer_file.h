// A newer-format file of given contents for prftool's tests, built with the converter's
// tests' NewerInput: an APPN record per application, a KEYV record per key, in order.
#pragma once

#include <string>

#include "../prfdown/newer_input.h"
#include "access/profile_contents.h"

namespace profkit {

inline std::string NewerFileOf(const ProfileContents& contents) {
  NewerInput in;
  for (const ProfileApp& app : contents) {
    in.App(app.name);
    for (const ProfileKey& key : app.keys) in.Key(key.name, key.value);
  }
  return std::string(in.bytes.begin(), in.bytes.end());
}

}  // namespace profkit
