#include <cstdio>
#include <cstring>

#include "host/host_thread.h"
#include "host/host_time.h"
#include "prflift/prflift.h"

short sPrflift_rc = PRFLIFT_RC_OK;
HostWindow prflift_hwnd = 0;
HostWindow hwndClient = 0;
HostWindow hwndFrame = 0;
HostAnchor hab = 0;
char PreviousBootDrive = 0;
char NewBootDrive = 0;
std::string szClientPath;
std::string szIniFilename;

namespace {
// Frame creation flags: low word 0x040B, high word 0x0008. Frame style 0: never shown.
constexpr uint32_t kFrameFlags = 0x0008040Bu;
constexpr uint32_t kResourceId = 1;
}  // namespace

HostMResult CLIENTWNDPROC(HostWindow hwnd, HostMsg msg, HostMParam mp1, HostMParam mp2) {
  switch (msg) {
    case HOST_WM_CREATE: {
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

int Prflift_Run(int argc, char** argv) {
  sPrflift_rc = PRFLIFT_RC_OK;
  prflift_hwnd = hwndClient = hwndFrame = 0;
  if (argc != 4) {
    sPrflift_rc = PRFLIFT_RC_ARGUMENTS;
    return sPrflift_rc;
  }
  PreviousBootDrive = argv[1][0];
  NewBootDrive = argv[2][0];
  szClientPath = std::string(argv[3]) + "/ZEL/";

  hab = HostInitialize(0);
  HostQueue hmq = HostCreateMsgQueue(hab, 0);
  if (hmq == 0) {
    HostTerminate(hab);
    sPrflift_rc = PRFLIFT_RC_QUEUE;
    return sPrflift_rc;
  }
  HostRegisterClass(hab, "PRFLIFT", CLIENTWNDPROC, 0, 0);
  hwndFrame = HostCreateStdWindow(HOST_HWND_DESKTOP, 0, &kFrameFlags, "PRFLIFT", "", 0, 0,
                                  kResourceId, &hwndClient);
  if (hwndFrame == 0) {
    HostDestroyMsgQueue(hmq);
    HostTerminate(hab);
    sPrflift_rc = PRFLIFT_RC_WINDOW;
    return sPrflift_rc;
  }
  HostQmsg qmsg;
  while (HostGetMsg(hab, &qmsg)) HostDispatchMsg(hab, &qmsg);
  HostDestroyWindow(hwndFrame);
  HostDestroyMsgQueue(hmq);
  HostTerminate(hab);
  return sPrflift_rc;
}
