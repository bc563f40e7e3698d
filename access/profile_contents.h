// The contents of a profile as prftool shows them: applications in chain order, each with
// its keys in chain order, each key with its value bytes. Names are the stored bytes
// without their final NUL. A plain value record; the dump formats and the tests' model of
// edits both use it.
#pragma once

#include <string>
#include <vector>

namespace profkit {

struct ProfileKey {
  std::string name;
  std::string value;
  bool operator==(const ProfileKey&) const = default;
};

struct ProfileApp {
  std::string name;
  std::vector<ProfileKey> keys;
  bool operator==(const ProfileApp&) const = default;
};

using ProfileContents = std::vector<ProfileApp>;

}  // namespace profkit
