// A stand-in for prfdown in the programs' tests: a shell script at path that ends with
// status and does nothing else, for runs whose converter step must succeed or fail without
// the real converter.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace profkit {

inline void WriteStandInConverter(const std::string& path, int status) {
  std::ofstream script(path);
  script << "#!/bin/sh\nexit " << status << "\n";
  script.close();
  ::chmod(path.c_str(), 0755);
}

}  // namespace profkit
