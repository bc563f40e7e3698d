// PRFLIFT: moves a client's two stored profile copies to a new boot drive.
//
//   prflift PREVIOUS NEW CLIENTDIR
//
// PREVIOUS and NEW are the old and the new boot drive letter: each a letter A-Z or a-z,
// alone or followed by ":" or ":\"; anything else (empty, a digit, two letters) is refused
// with status 1 before anything is opened. In CLIENTDIR/ZEL/ZELINI.20, then
// CLIENTDIR/ZEL/ZELSYINI.20, every "X:\" in a key value whose letter X equals PREVIOUS's
// letter without regard to ASCII case gets NEW's letter, as given, instead. Every application and
// every key is looked at, whatever the length of the name lists and of the values (the buffers are
// sized from the host's size queries); an empty value is skipped. In the process code page's
// double-byte characters a trail byte is never taken for a drive letter. The copies are opened with
// the host's own profile services, which write a changed copy back when it is closed. Both copies
// are opened before either is changed: when one cannot be opened, the other is released with
// nothing written back (HostDiscardProfile), so that no client is left half moved. On hosts of
// level 20.10 or later the converter ("PRFDOWN.EXE " and the copy's path) runs over each copy after
// it was closed.
//
// The main thread owns an invisible frame window of class "PRFLIFT" and its message loop;
// the creation message of the client window starts the worker prflift_main, which does all
// profile work and posts PRFLIFT_WM_DONE to prflift_hwnd when it is done. That message
// closes the window and so ends the loop. The two threads share only sPrflift_rc, written by
// the worker before it posts and read by the main thread after the loop has ended, and the
// read-only drive letters and paths.
//
// Exit status (sPrflift_rc):
//   0 all done                               5 a profile copy is missing or could not be opened
//   1 not exactly three arguments            6 writing a changed value back failed
//   2 the message queue was not created      7 the converter ended with a status other than 0
//   3 the window was not created             8 the worker thread could not be started
//   4 the worker's memory was not obtained (at the start, or for a list or value larger
//     than its area)
// Any failure stops the work on further copies (a copy not yet worked on is released with
// nothing written back); values written back before it stay written.
// Every status other than 0 comes with one line on standard error naming the copy and the
// reason, and saying what the copies done before keep (szPrflift_diagnostic).
// A converter that succeeds after a failed write-back leaves the status at 6: the copy was
// converted, but its drive references were not all moved. A failing converter gives 7.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/host_memory.h"
#include "host/host_profile.h"
#include "host/host_window.h"

namespace profkit {

// The worker's own message to the window: the work is done, sPrflift_rc holds the result.
constexpr HostMsg PRFLIFT_WM_DONE = 0x1001;

constexpr short PRFLIFT_RC_OK = 0;
constexpr short PRFLIFT_RC_ARGUMENTS = 1;
constexpr short PRFLIFT_RC_QUEUE = 2;
constexpr short PRFLIFT_RC_WINDOW = 3;
constexpr short PRFLIFT_RC_MEMORY = 4;
constexpr short PRFLIFT_RC_OPEN = 5;
constexpr short PRFLIFT_RC_WRITE = 6;
constexpr short PRFLIFT_RC_CONVERT = 7;
constexpr short PRFLIFT_RC_THREAD = 8;

// The worker's buffers start at these sizes (the application name list, the key name list of
// one application, the value of one key) and grow to what the host's size query reports
// for a longer list or value.
constexpr size_t PRFLIFT_LIST_SIZE = 6144;
constexpr size_t PRFLIFT_DATA_SIZE = 6160;
constexpr size_t PRFLIFT_WORKER_STACK = 16384;

// Double-byte lead-byte ranges as the host gives them: pairs (first, last) ended by 0,0.
constexpr size_t PRFLIFT_LEAD_RANGES_SIZE = 32;

// Process-wide values.
extern short sPrflift_rc;
extern HostWindow prflift_hwnd;
extern HostWindow hwndClient;
extern HostWindow hwndFrame;
extern HostAnchor hab;
extern char PreviousBootDrive;
extern char NewBootDrive;
extern std::string szClientPath;   // CLIENTDIR followed by "/ZEL/"
extern std::string szIniFilename;  // szClientPath followed by the copy's name
// The line for standard error of a failed run, without "prflift: " and the line end; empty
// while nothing failed. Written by the worker before it posts PRFLIFT_WM_DONE (or by the
// main thread before there is a worker), printed by the main thread after the loop.
extern std::string szPrflift_diagnostic;

// The whole program: arguments as main gets them; returns the exit status.
int Prflift_Run(int argc, char** argv);

// Window procedure of the class "PRFLIFT".
HostMResult CLIENTWNDPROC(HostWindow hwnd, HostMsg msg, HostMParam mp1, HostMParam mp2);

// The worker thread's routine (the argument is unused).
void prflift_main(void* pArg);

// Rewrites the drive references of one value in place. The value is walked character by
// character (a byte of pLeadRanges' ranges starts a double-byte character and takes the
// next byte with it; pLeadRanges null: none); a single-byte character at j followed by ':'
// and '\\' inside the value is a drive letter. Letter and PreviousBootDrive are compared with
// ASCII letters folded to upper case; on a match the letter is replaced by NewBootDrive as
// given. Returns true when a byte was replaced.
bool Replace_Boot_Drive(uint8_t* pKeyData, size_t ulKeyDataSize, char PreviousBootDrive,
                        char NewBootDrive, const uint8_t* pLeadRanges = nullptr);

// Scans the keys of one application, named one after another in the ulKeyLength bytes of
// pKeyBuffer (each with its NUL, ended by an empty name or the end of the list; a run
// without its NUL at the end is not a name). Each key's value is read into *pKeyData, grown
// to the size the host reports when needed, rewritten and, when changed, written back. A
// key whose size cannot be queried, whose value is empty or cannot be read is left as it is
// and the scan goes on. Returns 0; 6 when a write-back failed, 4 when no memory for a value
// could be had (either ends the scan, with szPrflift_diagnostic naming the value).
short Check_Key_Profile_Data(HostProfile hini, const char* pszApplName, const char* pKeyBuffer,
                             size_t ulKeyLength, HostBlock* pKeyData,
                             const uint8_t* pLeadRanges = nullptr);

}  // namespace profkit
