// The windowing environment of the emulated host: program registration (an anchor), one
// message queue per thread, window classes with their window procedures, a standard frame
// window with a client window, and the message loop (get, dispatch, post, send).
//
// There is no display: windows are records that route messages to their class's procedure.
// A text-mode program registers and creates a queue only because the profile services take
// the anchor; for it these calls cost nothing and never fail.
//
// Threads. A queue belongs to the thread that created it, and so do the windows created on
// that thread. HostPostMsg and HostPostQueueMsg may be called from any thread; they only
// append to the queue and wake its owner. HostSendMsg called on the owner thread runs the
// window procedure at once; called from another thread it waits until the owner takes the
// message in HostGetMsg, or while it waits in a send of its own (or destroys the queue, which
// gives 0). A thread waiting in a send runs the messages other threads send to its own queue
// meanwhile, so two threads may send to each other's windows. Every other call is made on
// the owner thread. Window procedures run on the owner thread only, with no lock held, so
// they may call any of these functions.
//
// Failures return 0 or false and leave nothing behind; there is no error code to query.
#pragma once

#include <cstddef>
#include <cstdint>

namespace profkit {

using HostAnchor = uint32_t;  // 0: none
using HostQueue = uint32_t;   // 0: none
using HostWindow = uint32_t;  // 0: none
using HostMsg = uint32_t;
using HostMParam = uintptr_t;
using HostMResult = uintptr_t;

// The parent of a top-level window.
constexpr HostWindow HOST_HWND_DESKTOP = 1;

// Messages the environment itself sends or handles.
constexpr HostMsg HOST_WM_NULL = 0x0000;
constexpr HostMsg HOST_WM_CREATE = 0x0001;   // to a new window, before creation returns
constexpr HostMsg HOST_WM_DESTROY = 0x0002;  // to a window being destroyed, then its children
constexpr HostMsg HOST_WM_CLOSE = 0x0029;    // default handling posts HOST_WM_QUIT
constexpr HostMsg HOST_WM_QUIT = 0x002A;     // ends the message loop: HostGetMsg gives false
constexpr HostMsg HOST_WM_ERASEBACKGROUND = 0x004F;
constexpr HostMsg HOST_WM_USER = 0x1000;  // the first message number of a program's own

// Window style bit: shown. A frame created without it is never visible.
constexpr uint32_t HOST_WS_VISIBLE = 0x80000000u;

using HostWindowProc = HostMResult (*)(HostWindow window, HostMsg msg, HostMParam mp1,
                                       HostMParam mp2);

struct HostQmsg {
  HostWindow window = 0;
  HostMsg msg = HOST_WM_NULL;
  HostMParam mp1 = 0;
  HostMParam mp2 = 0;
};

// Registers the calling thread with the environment; the anchor names it in later calls.
// A thread holds at most one anchor: a second call on it gives 0.
HostAnchor HostInitialize(uint32_t options);
// Deregisters: the anchor's window classes are removed. False for an unknown anchor.
bool HostTerminate(HostAnchor anchor);

// Creates the calling thread's message queue (size is a hint and may be 0). 0 when the
// anchor is not the calling thread's, when the thread has a queue already, or by the test
// seam's fault (HostFaultOp::kCreateMsgQueue).
HostQueue HostCreateMsgQueue(HostAnchor anchor, uint32_t size);
// Destroys the queue, the windows still on it (without messages) and its pending messages;
// threads waiting in HostSendMsg for it get 0. False for an unknown queue.
bool HostDestroyMsgQueue(HostQueue queue);

// Registers (or re-registers) a window class under a name for the anchor.
bool HostRegisterClass(HostAnchor anchor, const char* className, HostWindowProc proc,
                       uint32_t classStyle, uint16_t windowDataBytes);

// Creates a frame window and, inside it, a client window of clientClass. The frame has the
// environment's own procedure (HostDefWindowProc). HOST_WM_CREATE goes to the frame, then to
// the client's procedure, before the call returns; a client procedure that answers it with
// anything but 0 refuses its creation, and both windows are destroyed again. frameFlags
// (the frame's control flags, may be null), title, module and resourceId are recorded
// only. Returns the frame and stores the client in *client; 0 (and *client 0) when the
// thread has no queue, the class is unknown, the creation is refused, or by the test seam's
// fault (HostFaultOp::kCreateStdWindow).
HostWindow HostCreateStdWindow(HostWindow parent, uint32_t frameStyle, const uint32_t* frameFlags,
                               const char* clientClass, const char* title, uint32_t clientStyle,
                               uint32_t module, uint32_t resourceId, HostWindow* client);
// Destroys a window and its children: HOST_WM_DESTROY goes to the window, then to each
// child; messages posted to them and not yet taken are dropped. False for an unknown window.
bool HostDestroyWindow(HostWindow window);
// True while the window exists; the style bits it was created with go to *style.
bool HostQueryWindow(HostWindow window, uint32_t* style);

// Waits for the next message of the calling thread's queue, first running the procedures
// for messages sent from other threads. False when the message is HOST_WM_QUIT (stored in
// *qmsg as well) or when the thread has no queue; true for every other message.
bool HostGetMsg(HostAnchor anchor, HostQmsg* qmsg);
// Hands a message to its window's procedure and returns the answer; 0 when the window no
// longer exists.
HostMResult HostDispatchMsg(HostAnchor anchor, const HostQmsg* qmsg);

// Appends a message for a window to its queue. False when the window does not exist.
bool HostPostMsg(HostWindow window, HostMsg msg, HostMParam mp1, HostMParam mp2);
// Appends a message with no window (window 0) to a queue, such as HOST_WM_QUIT.
bool HostPostQueueMsg(HostQueue queue, HostMsg msg, HostMParam mp1, HostMParam mp2);
// Runs the window's procedure for the message and returns its answer (see Threads above);
// 0 when the window does not exist.
HostMResult HostSendMsg(HostWindow window, HostMsg msg, HostMParam mp1, HostMParam mp2);

// The environment's default handling: HOST_WM_CLOSE posts HOST_WM_QUIT to the window's
// queue; every message is answered with 0.
HostMResult HostDefWindowProc(HostWindow window, HostMsg msg, HostMParam mp1, HostMParam mp2);

}  // namespace profkit
