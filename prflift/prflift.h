// PRFLIFT: moves a client's two stored profile copies to a new boot drive.
//
//   prflift PREVIOUS NEW CLIENTDIR
//
// The first characters of PREVIOUS and NEW are the old and the new boot drive letter. In
// CLIENTDIR/ZEL/ZELINI.20, then CLIENTDIR/ZEL/ZELSYINI.20, every "X:\" in a key value whose
// letter X (upper-cased when it is a lower-case ASCII letter) equals PREVIOUS's first
// character, unchanged, gets NEW's first character instead. The copies are opened with the
// host's own profile services, which write a changed copy back when it is closed. On hosts
// of level 20.10 or later the converter ("PRFDOWN.EXE " and the copy's path) runs over each
// copy after it was closed.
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
//   4 the worker's memory was not obtained
// Any failure stops the work on further copies; values written back before it stay written.
// Every status other than 0 comes with one line on standard error naming the copy and the
// reason, and saying what the copies done before keep (szPrflift_diagnostic).
// A converter that succeeds after a failed write-back leaves the status at 6: the copy was
// converted, but its drive references were not all moved. A failing converter gives 7.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/host_profile.h"
#include "host/host_window.h"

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

// The worker's one memory block and its three areas: the application name list, the key name
// list of one application, the value of one key.
constexpr size_t PRFLIFT_BLOCK_SIZE = 18480;
constexpr size_t PRFLIFT_LIST_SIZE = 6144;
constexpr size_t PRFLIFT_DATA_SIZE = 6160;
constexpr size_t PRFLIFT_WORKER_STACK = 16384;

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

// Rewrites the drive references of one value in place: for each i from 1 with i + 1 <
// ulKeyDataSize where the bytes at i and i + 1 are ':' and '\', the byte at i - 1 (upper-cased
// when it is a lower-case ASCII letter) is compared with PreviousBootDrive as given and, when
// equal, replaced by NewBootDrive as given. Returns true when a byte was replaced.
bool Replace_Boot_Drive(uint8_t* pKeyData, size_t ulKeyDataSize, char PreviousBootDrive,
                        char NewBootDrive);

// Scans the keys of one application, named one after another in pKeyBuffer (each with its
// NUL, ended by an empty name, walked only within PRFLIFT_LIST_SIZE bytes), rewrites each
// value in pKeyDataBuffer (PRFLIFT_DATA_SIZE bytes) and writes changed values back. A key whose
// size cannot be queried or is 0 ends the scan; a value that cannot be read, or is longer than
// the buffer, is left as it is. Returns 0, or 6 when a write-back failed (which ends the scan).
short Check_Key_Profile_Data(HostProfile hini, const char* pszApplName, const char* pKeyBuffer,
                             uint8_t* pKeyDataBuffer);
