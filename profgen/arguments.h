// PROFGEN's command line: the profile file, an optional RC script, an optional update script
// or switch, an optional switch. The switch turns the version gate off.
//
// What is a switch, on this host: "/" starts an absolute path, so an argument is the switch
// only when it starts with "-V" or "-v", or with "/V" or "/v" and holds no further "/"
// ("-v", "-Vx", "/V" and "/version" are switches; "/var/tmp/u.txt" is a path). What follows
// the letter is not looked at otherwise.
//
// Accepted forms: profile | profile RC | profile RC update | profile RC switch |
// profile RC update switch | profile RC switch switch. The arguments are checked from the
// last to the first; a script named must exist (its attributes can be queried), and so must
// the profile when it is the only argument. Paths are used unchanged, up to PATH_MAX_BYTES
// bytes each. A profile named exactly "--help" or "--version" that does not exist is
// refused rather than created: those are options, answered when they stand alone.
#pragma once

#include <cstddef>
#include <string>

namespace profkit {

constexpr size_t PATH_MAX_BYTES = 1023;

struct ProfgenArguments {
  const char* profile = nullptr;       // always set when the check passes
  const char* rcScript = nullptr;      // nullptr: none given
  const char* updateScript = nullptr;  // nullptr: none given
  bool versionGate = true;             // false when a switch was given
};

bool IsVersionSwitch(const char* argument);

// Checks the count arguments after the program name. False means message 5 (invalid
// parameters); out is then unspecified, and *reason (when not null) receives what is wrong
// in words, naming the argument ("s.rc: RC script: no such file").
bool CheckArguments(int count, char* const* arguments, ProfgenArguments* out,
                    std::string* reason = nullptr);

}  // namespace profkit
