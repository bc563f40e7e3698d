#include <cstdio>
#include <cstring>

#include "host/host_program_info.h"
#include "host/host_thread.h"
#include "host/host_time.h"
#include "prflift/prflift.h"

namespace profkit {

short sPrflift_rc = PRFLIFT_RC_OK;
HostWindow prflift_hwnd = 0;
HostWindow hwndClient = 0;
HostWindow hwndFrame = 0;
HostAnchor hab = 0;
char PreviousBootDrive = 0;
char NewBootDrive = 0;
std::string szClientPath;
std::string szIniFilename;
std::string szPrflift_diagnostic;

namespace {
// Frame creation flags: low word 0x040B, high word 0x0008. Frame style 0: never shown.
constexpr uint32_t kFrameFlags = 0x0008040Bu;
constexpr uint32_t kResourceId = 1;

constexpr const char kHelp[] =
    "usage: prflift PREVIOUS NEW CLIENTDIR\n"
    "\n"
    "Moves a client's stored profile copies CLIENTDIR/ZEL/ZELINI.20 and ZELSYINI.20 to a new\n"
    "boot drive: every drive reference \"X:\\\" in a key value whose letter is PREVIOUS gets\n"
    "NEW. PREVIOUS and NEW are drive letters A-Z or a-z (C, C: or C:\\). Both copies are\n"
    "opened before either is changed. From host level 20.10 on, prfdown then converts\n"
    "each copy to the classic format. Exit status 0 done, 1 arguments, 2 message queue,\n"
    "3 window, 4 memory, 5 a copy not opened, 6 a value not written back, 7 prfdown failed,\n"
    "8 no worker thread; the reason goes to standard error.\n"
    "\n"
    "  --help      this text\n"
    "  --version   the version and the format written\n";

const ProgramInfoText kInfo = {
    "prflift", kHelp,
    "writes through the host's profile services (the newer record-tagged format from host "
    "level 20.10 on, the classic format below it); prfdown then converts each copy from "
    "20.10 on"};

short Fail(short rc, const std::string& line) {
  sPrflift_rc = rc;
  szPrflift_diagnostic = line;
  return rc;
}

// Why arg is not a drive letter, or "" when it is one: a letter A-Z or a-z, alone or with
// ":" or ":\" after it. Anything else is a mistake (an empty or unset variable, a
// digit, a word), and taking its first character would write that byte over every drive
// letter of the old drive in both copies.
std::string NotADriveLetter(const char* arg) {
  const unsigned char letter = static_cast<unsigned char>(arg[0]);
  const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  if (letter == '\0') return "is empty";
  const std::string rest = arg + 1;
  if (isLetter && (rest.empty() || rest == ":" || rest == ":\\")) return "";
  return std::string("\"") + arg + "\" is not a drive letter";
}
}  // namespace

HostMResult CLIENTWNDPROC(HostWindow hwnd, HostMsg msg, HostMParam mp1, HostMParam mp2) {
  switch (msg) {
    case HOST_WM_CREATE: {
      // Stored before the thread starts, because the worker posts its done message to this handle.
      prflift_hwnd = hwnd;
      if (int error = HostBeginThread(prflift_main, nullptr, PRFLIFT_WORKER_STACK); error != 0) {
        std::fprintf(stderr, "beginthread error: %s\n", std::strerror(error));
        // Without a worker nobody would post the done message: post it here, so that the
        // program ends with its own status instead of waiting for ever.
        sPrflift_rc = PRFLIFT_RC_THREAD;
        HostPostMsg(hwnd, PRFLIFT_WM_DONE, 0, 0);
      }
      return 0;
    }
    case HOST_WM_ERASEBACKGROUND:
      return 1;
    case PRFLIFT_WM_DONE:
      HostSleep(100);
      HostSendMsg(hwnd, HOST_WM_CLOSE, 0, 0);
      return 0;
    default:
      return HostDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

namespace {

int Prflift_Work(int argc, char** argv) {
  sPrflift_rc = PRFLIFT_RC_OK;
  szPrflift_diagnostic.clear();
  prflift_hwnd = hwndClient = hwndFrame = 0;
  if (argc != 4) {
    return Fail(PRFLIFT_RC_ARGUMENTS, "expected 3 arguments (PREVIOUS NEW CLIENTDIR), got " +
                                          std::to_string(argc < 1 ? 0 : argc - 1) +
                                          " (see: prflift --help)");
  }
  for (int i : {1, 2}) {
    if (const std::string why = NotADriveLetter(argv[i]); !why.empty()) {
      return Fail(PRFLIFT_RC_ARGUMENTS, std::string(i == 1 ? "PREVIOUS" : "NEW") + " " + why +
                                            ": give one letter A-Z or a-z (C, C: or C:\\); no "
                                            "copy was touched");
    }
  }
  PreviousBootDrive = argv[1][0];
  NewBootDrive = argv[2][0];
  szClientPath = std::string(argv[3]) + "/ZEL/";

  hab = HostInitialize(0);
  HostQueue hmq = HostCreateMsgQueue(hab, 0);
  if (hmq == 0) {
    HostTerminate(hab);
    return Fail(PRFLIFT_RC_QUEUE, "cannot create the message queue; no copy was touched");
  }
  HostRegisterClass(hab, "PRFLIFT", CLIENTWNDPROC, 0, 0);
  hwndFrame = HostCreateStdWindow(HOST_HWND_DESKTOP, 0, &kFrameFlags, "PRFLIFT", "", 0, 0,
                                  kResourceId, &hwndClient);
  if (hwndFrame == 0) {
    HostDestroyMsgQueue(hmq);
    HostTerminate(hab);
    return Fail(PRFLIFT_RC_WINDOW, "cannot create the window; no copy was touched");
  }
  HostQmsg qmsg;
  while (HostGetMsg(hab, &qmsg)) HostDispatchMsg(hab, &qmsg);
  HostDestroyWindow(hwndFrame);
  HostDestroyMsgQueue(hmq);
  HostTerminate(hab);
  return sPrflift_rc;
}

}  // namespace

int Prflift_Run(int argc, char** argv) {
  // A negative answer means an ordinary run. This comes before the argument count check, which
  // would reject a lone --help.
  if (const int answered = AnswerInfoRequest(argc, argv, kInfo); answered >= 0) return answered;
  const int status = Prflift_Work(argc, argv);
  // The diagnostic is empty when the thread could not be started, as CLIENTWNDPROC has already
  // printed that line.
  if (status != PRFLIFT_RC_OK && !szPrflift_diagnostic.empty()) {
    std::fprintf(stderr, "prflift: %s\n", szPrflift_diagnostic.c_str());
  }
  return status;
}

}  // namespace profkit
