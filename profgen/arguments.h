// PROFGEN's command line: the profile file, an optional RC script, an optional update script
// or switch, an optional switch. A switch is any argument whose first character is "-" or
// "/" and whose second is "V" or "v" (the rest is not looked at); it turns the version gate
// off.
//
// Accepted forms: profile | profile RC | profile RC update | profile RC switch |
// profile RC update switch | profile RC switch switch. The arguments are checked from the
// last to the first; a script named must exist (its attributes can be queried), and so must
// the profile when it is the only argument. Paths are used unchanged, up to PATH_MAX_BYTES
// bytes each.
#pragma once

#include <cstddef>

constexpr size_t PATH_MAX_BYTES = 1023;

struct ProfgenArguments {
  const char* profile = nullptr;       // always set when the check passes
  const char* rcScript = nullptr;      // nullptr: none given
  const char* updateScript = nullptr;  // nullptr: none given
  bool versionGate = true;             // false when a switch was given
};

bool IsVersionSwitch(const char* argument);

// Checks the count arguments after the program name. False means message 5 (invalid
// parameters); out is then unspecified.
bool CheckArguments(int count, char* const* arguments, ProfgenArguments* out);
