// Reads prftool's --json dump back into contents, for the tests. Checks as it goes (with
// gtest assertions) that the optional text forms agree with the hex forms.
#pragma once

#include <string>

#include "access/profile_contents.h"

namespace profkit {

ProfileContents FromJson(const std::string& json);

}  // namespace profkit
