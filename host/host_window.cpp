#include "host/host_window.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/host_system.h"

namespace profkit {

namespace {

// A message sent from another thread, waiting on the sender's stack until its owner ran it.
struct SentMessage {
  HostQmsg qmsg;
  HostMResult result = 0;
  bool done = false;
};

struct Queue {
  std::thread::id owner;
  std::deque<HostQmsg> posted;
  std::deque<SentMessage*> sent;
  std::condition_variable wake;  // owner waits here for posted or sent messages
};

struct Window {
  HostQueue queue = 0;
  HostWindowProc proc = nullptr;
  HostWindow parent = 0;
  uint32_t style = 0;
  std::vector<HostWindow> children;
};

struct ClassEntry {
  HostAnchor anchor = 0;
  HostWindowProc proc = nullptr;
};

// Invariant: every window's queue is in queues; every child listed is in windows.
struct State {
  std::mutex lock;
  std::condition_variable sendDone;  // cross-thread senders wait here
  std::map<HostAnchor, std::thread::id> anchors;
  std::map<HostQueue, std::unique_ptr<Queue>> queues;
  std::map<HostWindow, Window> windows;
  std::map<std::string, ClassEntry> classes;
  HostAnchor nextAnchor = 1;
  HostQueue nextQueue = 1;
  HostWindow nextWindow = 0x100;  // above HOST_HWND_DESKTOP
};

// Never destroyed: a thread still posting while the process ends must not meet a dead mutex.
State& S() {
  static State* state = new State;
  return *state;
}

// REQUIRES: lock held.
HostQueue QueueOfThisThread(State& s) {
  auto self = std::this_thread::get_id();
  for (const auto& [id, q] : s.queues) {
    if (q->owner == self) return id;
  }
  return 0;
}

// REQUIRES: lock held.
void Post(State& s, HostQueue queue, const HostQmsg& qmsg) {
  auto q = s.queues.find(queue);
  q->second->posted.push_back(qmsg);
  q->second->wake.notify_all();
}

// REQUIRES: lock held. Removes one window (not its children) and its pending messages.
void Forget(State& s, HostWindow window) {
  auto w = s.windows.find(window);
  if (w == s.windows.end()) return;
  auto parent = s.windows.find(w->second.parent);
  if (parent != s.windows.end()) std::erase(parent->second.children, window);
  auto q = s.queues.find(w->second.queue);
  if (q != s.queues.end()) {
    std::erase_if(q->second->posted, [&](const HostQmsg& m) { return m.window == window; });
  }
  s.windows.erase(w);
}

HostMResult Call(HostWindowProc proc, const HostQmsg& m) {
  return proc != nullptr ? proc(m.window, m.msg, m.mp1, m.mp2) : 0;
}

// REQUIRES: l holds the lock. Runs the oldest message sent to the queue from another thread,
// if there is one, with the lock released meanwhile, and hands the answer to its sender.
// False when there was none (or the queue is gone).
bool RunOneSent(State& s, std::unique_lock<std::mutex>& l, HostQueue queue) {
  auto q = s.queues.find(queue);
  if (q == s.queues.end() || q->second->sent.empty()) return false;
  SentMessage* m = q->second->sent.front();
  q->second->sent.pop_front();
  auto w = s.windows.find(m->qmsg.window);
  HostWindowProc proc = w != s.windows.end() ? w->second.proc : nullptr;
  l.unlock();
  HostMResult result = Call(proc, m->qmsg);
  l.lock();
  // The sender waits until done, so m is still there; the procedure may have destroyed the
  // queue, which is why callers look it up again.
  m->result = result;
  m->done = true;
  s.sendDone.notify_all();
  return true;
}

}  // namespace

HostAnchor HostInitialize(uint32_t /*options*/) {
  State& s = S();
  std::lock_guard l(s.lock);
  auto self = std::this_thread::get_id();
  for (const auto& [anchor, owner] : s.anchors) {
    if (owner == self) return 0;
  }
  HostAnchor anchor = s.nextAnchor++;
  s.anchors[anchor] = self;
  return anchor;
}

bool HostTerminate(HostAnchor anchor) {
  State& s = S();
  std::lock_guard l(s.lock);
  if (s.anchors.erase(anchor) == 0) return false;
  std::erase_if(s.classes, [&](const auto& c) { return c.second.anchor == anchor; });
  return true;
}

HostQueue HostCreateMsgQueue(HostAnchor anchor, uint32_t size) {
  return HostSystemInUse().createMsgQueue(anchor, size);
}

HostQueue host_real::CreateMsgQueue(HostAnchor anchor, uint32_t /*size*/) {
  State& s = S();
  std::lock_guard l(s.lock);
  auto a = s.anchors.find(anchor);
  if (a == s.anchors.end() || a->second != std::this_thread::get_id()) return 0;
  if (QueueOfThisThread(s) != 0) return 0;
  HostQueue queue = s.nextQueue++;
  auto q = std::make_unique<Queue>();
  q->owner = std::this_thread::get_id();
  s.queues[queue] = std::move(q);
  return queue;
}

bool HostDestroyMsgQueue(HostQueue queue) {
  State& s = S();
  std::lock_guard l(s.lock);
  auto q = s.queues.find(queue);
  if (q == s.queues.end()) return false;
  for (SentMessage* m : q->second->sent) {
    m->result = 0;
    m->done = true;
  }
  s.sendDone.notify_all();
  std::vector<HostWindow> windows;
  for (const auto& [id, w] : s.windows) {
    if (w.queue == queue) windows.push_back(id);
  }
  for (HostWindow w : windows) Forget(s, w);
  s.queues.erase(q);
  return true;
}

bool HostRegisterClass(HostAnchor anchor, const char* className, HostWindowProc proc,
                       uint32_t /*classStyle*/, uint16_t /*windowDataBytes*/) {
  State& s = S();
  std::lock_guard l(s.lock);
  if (className == nullptr || proc == nullptr || s.anchors.count(anchor) == 0) return false;
  s.classes[className] = ClassEntry{anchor, proc};
  return true;
}

HostWindow HostCreateStdWindow(HostWindow parent, uint32_t frameStyle, const uint32_t* frameFlags,
                               const char* clientClass, const char* title, uint32_t clientStyle,
                               uint32_t module, uint32_t resourceId, HostWindow* client) {
  if (client != nullptr) *client = 0;
  return HostSystemInUse().createStdWindow(parent, frameStyle, frameFlags, clientClass, title,
                                           clientStyle, module, resourceId, client);
}

HostWindow host_real::CreateStdWindow(HostWindow parent, uint32_t frameStyle,
                                      const uint32_t* /*frameFlags*/, const char* clientClass,
                                      const char* /*title*/, uint32_t clientStyle,
                                      uint32_t /*module*/, uint32_t /*resourceId*/,
                                      HostWindow* client) {
  State& s = S();
  HostWindow frame = 0;
  HostWindow inner = 0;
  HostWindowProc clientProc = nullptr;
  {
    std::lock_guard l(s.lock);
    HostQueue queue = QueueOfThisThread(s);
    if (queue == 0 || clientClass == nullptr) return 0;
    auto c = s.classes.find(clientClass);
    if (c == s.classes.end()) return 0;
    clientProc = c->second.proc;
    frame = s.nextWindow++;
    inner = s.nextWindow++;
    s.windows[frame] = Window{queue, HostDefWindowProc, parent, frameStyle, {inner}};
    s.windows[inner] = Window{queue, clientProc, frame, clientStyle, {}};
  }
  HostDefWindowProc(frame, HOST_WM_CREATE, 0, 0);
  if (clientProc(inner, HOST_WM_CREATE, 0, 0) != 0) {
    HostDestroyWindow(frame);
    return 0;
  }
  if (client != nullptr) *client = inner;
  return frame;
}

bool HostDestroyWindow(HostWindow window) {
  State& s = S();
  HostWindowProc proc = nullptr;
  std::vector<HostWindow> children;
  {
    std::lock_guard l(s.lock);
    auto w = s.windows.find(window);
    if (w == s.windows.end()) return false;
    proc = w->second.proc;
    children = w->second.children;
  }
  Call(proc, HostQmsg{window, HOST_WM_DESTROY, 0, 0});
  for (HostWindow child : children) HostDestroyWindow(child);
  std::lock_guard l(s.lock);
  Forget(s, window);
  return true;
}

bool HostQueryWindow(HostWindow window, uint32_t* style) {
  State& s = S();
  std::lock_guard l(s.lock);
  auto w = s.windows.find(window);
  if (w == s.windows.end()) return false;
  if (style != nullptr) *style = w->second.style;
  return true;
}

bool HostGetMsg(HostAnchor /*anchor*/, HostQmsg* qmsg) {
  State& s = S();
  std::unique_lock l(s.lock);
  HostQueue queue = QueueOfThisThread(s);
  for (;;) {
    auto q = s.queues.find(queue);
    if (q == s.queues.end()) return false;
    if (RunOneSent(s, l, queue)) continue;
    if (!q->second->posted.empty()) {
      *qmsg = q->second->posted.front();
      q->second->posted.pop_front();
      return qmsg->msg != HOST_WM_QUIT;
    }
    q->second->wake.wait(l);
  }
}

HostMResult HostDispatchMsg(HostAnchor /*anchor*/, const HostQmsg* qmsg) {
  State& s = S();
  HostWindowProc proc = nullptr;
  {
    std::lock_guard l(s.lock);
    auto w = s.windows.find(qmsg->window);
    if (w == s.windows.end()) return 0;
    proc = w->second.proc;
  }
  return Call(proc, *qmsg);
}

bool HostPostMsg(HostWindow window, HostMsg msg, HostMParam mp1, HostMParam mp2) {
  State& s = S();
  std::lock_guard l(s.lock);
  auto w = s.windows.find(window);
  if (w == s.windows.end()) return false;
  Post(s, w->second.queue, HostQmsg{window, msg, mp1, mp2});
  return true;
}

bool HostPostQueueMsg(HostQueue queue, HostMsg msg, HostMParam mp1, HostMParam mp2) {
  State& s = S();
  std::lock_guard l(s.lock);
  if (s.queues.count(queue) == 0) return false;
  Post(s, queue, HostQmsg{0, msg, mp1, mp2});
  return true;
}

HostMResult HostSendMsg(HostWindow window, HostMsg msg, HostMParam mp1, HostMParam mp2) {
  State& s = S();
  std::unique_lock l(s.lock);
  auto w = s.windows.find(window);
  if (w == s.windows.end()) return 0;
  auto q = s.queues.find(w->second.queue);
  HostQmsg qmsg{window, msg, mp1, mp2};
  if (q->second->owner == std::this_thread::get_id()) {
    HostWindowProc proc = w->second.proc;
    l.unlock();
    return Call(proc, qmsg);
  }
  SentMessage m{qmsg, 0, false};
  q->second->sent.push_back(&m);
  q->second->wake.notify_all();
  // The owner may itself be waiting in a send (below) rather than in HostGetMsg.
  s.sendDone.notify_all();
  // While it waits, this thread runs what other threads send to its own queue: a procedure
  // of the owner that sends back to this thread's windows would otherwise wait for this
  // thread, and this thread for it, for ever.
  HostQueue own = QueueOfThisThread(s);
  while (!m.done) {
    if (own != 0 && RunOneSent(s, l, own)) continue;
    s.sendDone.wait(l);
  }
  return m.result;
}

HostMResult HostDefWindowProc(HostWindow window, HostMsg msg, HostMParam /*mp1*/,
                              HostMParam /*mp2*/) {
  if (msg == HOST_WM_CLOSE) {
    State& s = S();
    std::lock_guard l(s.lock);
    auto w = s.windows.find(window);
    if (w != s.windows.end()) Post(s, w->second.queue, HostQmsg{0, HOST_WM_QUIT, 0, 0});
  }
  return 0;
}

}  // namespace profkit
