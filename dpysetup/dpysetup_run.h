// The whole run of DPYSETUP, callable in-process so that tests can drive the host's seams.
//
// /Q mode (a non-empty /Q value): the /Q file is deleted, then, when the system profile
// (HOST_PROFILE_SYSTEM) holds a text under "VORQInstall" / "VORQInstallTarget", the file is
// created again holding that text (at most 79 bytes, no line end). Always status 0; /D and
// /C play no part.
//
// Otherwise /D and /C are required. The display-driver keys go under "VX_DISPLAYDRIVERS"
// and, for the driver "MERDRV32", the font keys under "VX_Fonts", into the profile file /C
// through the host's profile services; the file is closed, and on a host of level 20.10 or
// later (whose profile services wrote it in the newer format) the converter runs over it
// ("PRFDOWN.EXE " and the path, "./" in front of a path that prfdown would take for an
// option, through HostRunCommand), also after a failed open. A converter that fails gives
// 100 + its status in place of the status before; one that succeeds leaves that status (4,
// 6 or 8 stay: the keys are not all in the file). Nothing is printed on standard output;
// main prints the diagnostic of a failure on standard error.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace profkit {

inline constexpr int DPY_OK = 0;
inline constexpr int DPY_USAGE = 2;                // no /Q, and /D or /C missing, empty or too long
inline constexpr int DPY_OPEN_FAILED = 4;          // the profile file could not be opened
inline constexpr int DPY_DRIVER_WRITE_FAILED = 6;  // a display-driver key was not written
inline constexpr int DPY_FONT_WRITE_FAILED = 8;    // a font key was not written
inline constexpr int DPY_CONVERTER_BASE = 100;     // + the converter's status when not 0
inline constexpr int DPY_STATUS_MAX = 255;         // 100 + n beyond it is reported as 255

// The lowest host level on which the converter runs: 20.10, from which on the host's profile
// services write the newer format, which PROFGEN does not read.
inline constexpr uint16_t DPY_CONVERTER_LEVEL = (20 << 8) | 10;

// A line for standard error, without the program's name and line end, said at once.
using DpySayFn = std::function<void(const std::string& line)>;

// args: the program's arguments without the program name. Returns the exit status. For
// every status other than 0, and for a /Q run that wrote no file, *diagnostic (when not
// null) receives the run's closing line for standard error without the program's name and
// line end: "FILE: reason", saying what the file keeps; it stays empty otherwise.
//
// say (when set) receives, as they arise, the lines that come before it: a warning for each
// ignored argument ("warning: argument \"u.ini\" ignored ...") and for a driver name none of
// the table's drivers ("FILE: warning: ..."; the name is written as given), and the tool's
// own failure (the profile not opened, a key or the write-back failed) when the converter
// runs after it, so that the tool's reason comes before the converter's own line. The
// closing line is then the converter's outcome when it failed, and empty when it
// succeeded (the failure, said already, keeps its status). Without say, the warnings are
// not given and the tool's own failure is the closing line unless a failed converter
// replaced it.
int RunDpySetup(const std::vector<std::string>& args, std::string* diagnostic = nullptr,
                const DpySayFn& say = {});

}  // namespace profkit
