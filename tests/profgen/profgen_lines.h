// The built profgen and the output line of each of its messages (the text, one blank, the
// line end), for the tests that run the program.
#pragma once

#include <string>

namespace profkit {

inline const std::string kProfgen = std::string(PROFKIT_BIN_DIR) + "/profgen";

inline const char* const kMessageLines[] = {
    "PROFGEN.EXE - Successful completion \n",
    "PROFGEN.EXE - Error in INI file \n",
    "PROFGEN.EXE - Error in RC file \n",
    "PROFGEN.EXE - Error in update file \n",
    "PROFGEN.EXE - Error when allocating memory \n",
    "PROFGEN.EXE - Error - invalid parameters \n",
    "PROFGEN.EXE - Error - wrong OS version \n",
};

}  // namespace profkit
