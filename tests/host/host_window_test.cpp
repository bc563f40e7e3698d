// The windowing stand-in: registration and queues, the frame window with its client and the
// creation message, the message loop with close leading to quit, destruction, and messages
// posted and sent from another thread. Also the host's thread start.
#include "host/host_window.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "host/host_fault.h"
#include "host/host_thread.h"

namespace profkit {

namespace {

constexpr HostMsg kPing = HOST_WM_USER + 1;
constexpr HostMsg kAnswer = HOST_WM_USER + 2;

struct Seen {
  HostWindow window;
  HostMsg msg;
  HostMParam mp1;
  std::thread::id thread;
};

// What the test procedures saw, in order. Procedures are plain functions, so they share this.
std::mutex seenLock;
std::vector<Seen> seen;
HostMResult createAnswer = 0;

HostMResult RecordingProc(HostWindow window, HostMsg msg, HostMParam mp1, HostMParam mp2) {
  {
    std::lock_guard l(seenLock);
    seen.push_back(Seen{window, msg, mp1, std::this_thread::get_id()});
  }
  if (msg == HOST_WM_CREATE) return createAnswer;
  if (msg == kAnswer) return mp1 * 2;
  return HostDefWindowProc(window, msg, mp1, mp2);
}

std::vector<HostMsg> SeenMessages() {
  std::lock_guard l(seenLock);
  std::vector<HostMsg> out;
  for (const auto& s : seen) out.push_back(s.msg);
  return out;
}

class HostWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HostFaultReset();
    seen.clear();
    createAnswer = 0;
    anchor_ = HostInitialize(0);
    ASSERT_NE(anchor_, 0u);
    queue_ = HostCreateMsgQueue(anchor_, 0);
    ASSERT_NE(queue_, 0u);
    ASSERT_TRUE(HostRegisterClass(anchor_, "TESTCLASS", RecordingProc, 0, 0));
  }
  void TearDown() override {
    if (queue_ != 0) HostDestroyMsgQueue(queue_);
    HostTerminate(anchor_);
    HostFaultReset();
  }
  HostWindow Create(HostWindow* client) {
    uint32_t flags = 0x0008040B;
    return HostCreateStdWindow(HOST_HWND_DESKTOP, 0, &flags, "TESTCLASS", "", 0, 0, 1, client);
  }
  // Gets and dispatches until the quit message; returns the messages taken, quit included.
  std::vector<HostMsg> Loop() {
    std::vector<HostMsg> taken;
    HostQmsg qmsg;
    while (HostGetMsg(anchor_, &qmsg)) {
      taken.push_back(qmsg.msg);
      HostDispatchMsg(anchor_, &qmsg);
    }
    taken.push_back(qmsg.msg);
    return taken;
  }

  HostAnchor anchor_ = 0;
  HostQueue queue_ = 0;
};

TEST_F(HostWindowTest, OneAnchorAndOneQueuePerThread) {
  EXPECT_EQ(HostInitialize(0), 0u);
  EXPECT_EQ(HostCreateMsgQueue(anchor_, 0), 0u);
  // Another thread registers on its own, and cannot use this thread's anchor.
  std::thread([&] {
    EXPECT_EQ(HostCreateMsgQueue(anchor_, 0), 0u);
    HostAnchor other = HostInitialize(0);
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, anchor_);
    HostQueue q = HostCreateMsgQueue(other, 0);
    EXPECT_NE(q, 0u);
    EXPECT_TRUE(HostDestroyMsgQueue(q));
    EXPECT_TRUE(HostTerminate(other));
    EXPECT_FALSE(HostTerminate(other));
  }).join();
}

TEST_F(HostWindowTest, ArmedFaultsFailOnce) {
  HostFaultArm(HostFaultOp::kCreateStdWindow, 1, HostFaultKind::kFail);
  HostWindow client = 99;
  EXPECT_EQ(Create(&client), 0u);
  EXPECT_EQ(client, 0u);
  EXPECT_TRUE(SeenMessages().empty());
  HostWindow frame = Create(&client);
  EXPECT_NE(frame, 0u);
  EXPECT_TRUE(HostDestroyWindow(frame));

  ASSERT_TRUE(HostDestroyMsgQueue(queue_));
  queue_ = 0;
  HostFaultArm(HostFaultOp::kCreateMsgQueue, 1, HostFaultKind::kFail);
  EXPECT_EQ(HostCreateMsgQueue(anchor_, 0), 0u);
  queue_ = HostCreateMsgQueue(anchor_, 0);
  EXPECT_NE(queue_, 0u);
}

TEST_F(HostWindowTest, CreationMessageReachesClientBeforeReturn) {
  HostWindow client = 0;
  HostWindow frame = Create(&client);
  ASSERT_NE(frame, 0u);
  ASSERT_NE(client, 0u);
  EXPECT_NE(frame, client);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].window, client);
  EXPECT_EQ(seen[0].msg, HOST_WM_CREATE);
  EXPECT_EQ(seen[0].thread, std::this_thread::get_id());
  uint32_t style = 1;
  EXPECT_TRUE(HostQueryWindow(frame, &style));
  EXPECT_EQ(style & HOST_WS_VISIBLE, 0u);
  EXPECT_TRUE(HostDestroyWindow(frame));
}

TEST_F(HostWindowTest, RefusedOrImpossibleCreationLeavesNoWindow) {
  createAnswer = 1;
  HostWindow client = 0;
  EXPECT_EQ(Create(&client), 0u);
  EXPECT_EQ(client, 0u);
  // The client saw its creation, then its destruction with the frame.
  EXPECT_EQ(SeenMessages(), (std::vector<HostMsg>{HOST_WM_CREATE, HOST_WM_DESTROY}));
  HostWindow refused = seen[0].window;
  EXPECT_FALSE(HostQueryWindow(refused, nullptr));
  EXPECT_FALSE(HostPostMsg(refused, kPing, 0, 0));

  createAnswer = 0;
  EXPECT_EQ(HostCreateStdWindow(HOST_HWND_DESKTOP, 0, nullptr, "NOSUCHCLASS", "", 0, 0, 1, &client),
            0u);
  // Without a queue on the thread there is no window either.
  std::thread([&] {
    HostWindow c = 7;
    EXPECT_EQ(Create(&c), 0u);
    EXPECT_EQ(c, 0u);
  }).join();
  EXPECT_EQ(SeenMessages().size(), 2u);
}

TEST_F(HostWindowTest, CloseRequestEndsTheLoopThroughDefaultHandling) {
  HostWindow client = 0;
  HostWindow frame = Create(&client);
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(HostPostMsg(client, kPing, 1, 0));
  ASSERT_TRUE(HostPostMsg(client, kPing, 2, 0));
  ASSERT_TRUE(HostPostMsg(client, HOST_WM_CLOSE, 0, 0));
  ASSERT_TRUE(HostPostMsg(client, kPing, 3, 0));  // behind the close, before the quit
  EXPECT_EQ(Loop(), (std::vector<HostMsg>{kPing, kPing, HOST_WM_CLOSE, kPing, HOST_WM_QUIT}));
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[1].mp1, 1u);
  EXPECT_EQ(seen[2].mp1, 2u);
  EXPECT_EQ(seen[4].mp1, 3u);
  EXPECT_TRUE(HostDestroyWindow(frame));
}

TEST_F(HostWindowTest, SendOnOwnerThreadRunsAtOnce) {
  HostWindow client = 0;
  HostWindow frame = Create(&client);
  EXPECT_EQ(HostSendMsg(client, kAnswer, 21, 0), 42u);
  EXPECT_EQ(HostSendMsg(frame, HOST_WM_CLOSE, 0, 0), 0u);  // frame: default handling
  EXPECT_EQ(Loop(), (std::vector<HostMsg>{HOST_WM_QUIT}));
  EXPECT_TRUE(HostDestroyWindow(frame));
  EXPECT_EQ(HostSendMsg(client, kAnswer, 21, 0), 0u);
}

TEST_F(HostWindowTest, DestroySendsDestroyAndDropsPendingMessages) {
  HostWindow client = 0;
  HostWindow frame = Create(&client);
  ASSERT_TRUE(HostPostMsg(client, kPing, 1, 0));
  ASSERT_TRUE(HostDestroyWindow(frame));
  EXPECT_FALSE(HostDestroyWindow(frame));
  EXPECT_FALSE(HostQueryWindow(client, nullptr));
  EXPECT_EQ(SeenMessages(), (std::vector<HostMsg>{HOST_WM_CREATE, HOST_WM_DESTROY}));
  ASSERT_TRUE(HostPostQueueMsg(queue_, HOST_WM_QUIT, 0, 0));
  EXPECT_EQ(Loop(), (std::vector<HostMsg>{HOST_WM_QUIT}));
  HostQmsg stale{client, kPing, 0, 0};
  EXPECT_EQ(HostDispatchMsg(anchor_, &stale), 0u);
}

TEST_F(HostWindowTest, PostFromAnotherThreadWakesTheLoop) {
  HostWindow client = 0;
  HostWindow frame = Create(&client);
  std::thread poster([&] {
    for (HostMParam i = 1; i <= 100; ++i) ASSERT_TRUE(HostPostMsg(client, kPing, i, 0));
    ASSERT_TRUE(HostPostMsg(client, HOST_WM_CLOSE, 0, 0));
  });
  std::vector<HostMsg> taken = Loop();
  poster.join();
  ASSERT_EQ(taken.size(), 102u);
  // Dispatched on this thread, in the order posted.
  for (HostMParam i = 1; i <= 100; ++i) {
    EXPECT_EQ(seen[i].mp1, i);
    EXPECT_EQ(seen[i].thread, std::this_thread::get_id());
  }
  HostDestroyWindow(frame);
}

TEST_F(HostWindowTest, SendFromAnotherThreadRunsOnOwnerAndWaits) {
  HostWindow client = 0;
  HostWindow frame = Create(&client);
  std::atomic<HostMResult> answer{0};
  std::thread sender([&] {
    answer = HostSendMsg(client, kAnswer, 50, 0);
    HostPostMsg(client, HOST_WM_CLOSE, 0, 0);
  });
  Loop();
  sender.join();
  EXPECT_EQ(answer.load(), 100u);
  ASSERT_EQ(seen.size(), 3u);  // create, answer, close
  EXPECT_EQ(seen[1].msg, kAnswer);
  EXPECT_EQ(seen[1].thread, std::this_thread::get_id());
  HostDestroyWindow(frame);
}

TEST_F(HostWindowTest, WindowDestroyedUnderAWaitingSenderAnswers0) {
  HostWindow client = 0;
  HostWindow frame = Create(&client);
  std::atomic<HostMResult> answer{1};
  std::thread sender([&] {
    answer = HostSendMsg(client, kAnswer, 50, 0);
    HostPostQueueMsg(queue_, HOST_WM_QUIT, 0, 0);
  });
  // Give the sender time to queue its message and wait; nobody takes it meanwhile. (A
  // sender that comes after the window is gone gets 0 at once, the same answer.)
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(answer.load(), 1u);
  ASSERT_TRUE(HostDestroyWindow(frame));
  // The loop takes the message for the window that is gone: no procedure runs, the sender
  // gets 0 and is released.
  EXPECT_EQ(Loop(), (std::vector<HostMsg>{HOST_WM_QUIT}));
  sender.join();
  EXPECT_EQ(answer.load(), 0u);
  EXPECT_EQ(SeenMessages(), (std::vector<HostMsg>{HOST_WM_CREATE, HOST_WM_DESTROY}));
}

TEST_F(HostWindowTest, DestroyedQueueReleasesWaitingSender) {
  HostWindow client = 0;
  Create(&client);
  std::atomic<bool> returned{false};
  std::atomic<HostMResult> answer{1};
  std::thread sender([&] {
    answer = HostSendMsg(client, kAnswer, 50, 0);
    returned = true;
  });
  // Nobody takes messages here; the sender waits until the queue goes away.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned.load());
  ASSERT_TRUE(HostDestroyMsgQueue(queue_));
  queue_ = 0;
  sender.join();
  EXPECT_EQ(answer.load(), 0u);
  EXPECT_FALSE(HostQueryWindow(client, nullptr));
  HostQmsg qmsg;
  EXPECT_FALSE(HostGetMsg(anchor_, &qmsg));  // no queue: the loop ends at once
}

// Two threads, each with its own window, where the procedure of one sends to the other's
// window while the other waits in a send to it: the waiting thread must run what is sent to
// it meanwhile, or both would wait for ever.
constexpr HostMsg kRelay = HOST_WM_USER + 3;
std::atomic<HostWindow> answeringWindow{0};

HostMResult AnsweringProc(HostWindow window, HostMsg msg, HostMParam mp1, HostMParam mp2) {
  if (msg == kAnswer) return mp1 * 2;
  return HostDefWindowProc(window, msg, mp1, mp2);
}

HostMResult RelayProc(HostWindow window, HostMsg msg, HostMParam mp1, HostMParam mp2) {
  if (msg == kRelay) return HostSendMsg(answeringWindow, kAnswer, mp1, 0) + 1;
  return HostDefWindowProc(window, msg, mp1, mp2);
}

// One thread's registration, queue and frame with a client of the class given.
struct ThreadWindow {
  HostAnchor anchor = 0;
  HostQueue queue = 0;
  HostWindow frame = 0;
  HostWindow client = 0;

  void Create(const char* className, HostWindowProc proc) {
    anchor = HostInitialize(0);
    queue = HostCreateMsgQueue(anchor, 0);
    HostRegisterClass(anchor, className, proc, 0, 0);
    frame = HostCreateStdWindow(HOST_HWND_DESKTOP, 0, nullptr, className, "", 0, 0, 1, &client);
  }
  void Destroy() {
    HostDestroyWindow(frame);
    HostDestroyMsgQueue(queue);
    HostTerminate(anchor);
  }
};

TEST(HostWindowSendTest, SendsBetweenTwoThreadsRunWhileTheSenderWaits) {
  std::mutex lock;
  std::condition_variable changed;
  ThreadWindow relay;
  ThreadWindow answering;
  bool relayReady = false;
  bool answered = false;
  HostMResult result = 0;

  std::thread relayThread([&] {
    relay.Create("RELAYCLASS", RelayProc);
    {
      std::lock_guard l(lock);
      relayReady = true;
    }
    changed.notify_all();
    HostQmsg qmsg;
    while (HostGetMsg(relay.anchor, &qmsg)) HostDispatchMsg(relay.anchor, &qmsg);
    relay.Destroy();
  });
  std::thread answeringThread([&] {
    answering.Create("ANSWERCLASS", AnsweringProc);
    answeringWindow = answering.client;
    {
      std::unique_lock l(lock);
      changed.wait(l, [&] { return relayReady; });
    }
    HostMResult r = HostSendMsg(relay.client, kRelay, 21, 0);
    {
      std::lock_guard l(lock);
      result = r;
      answered = true;
    }
    changed.notify_all();
    HostPostMsg(relay.client, HOST_WM_CLOSE, 0, 0);
    answering.Destroy();
  });

  bool done = false;
  {
    std::unique_lock l(lock);
    done = changed.wait_for(l, std::chrono::seconds(10), [&] { return answered; });
  }
  // Both threads waiting for each other: take the answering thread's queue away, which
  // releases the send waiting for it and so the other one, and let the threads end.
  if (!done) HostDestroyMsgQueue(answering.queue);
  answeringThread.join();
  relayThread.join();
  EXPECT_TRUE(done) << "the two sends waited for each other";
  EXPECT_EQ(result, 43u);
}

// Thread start: the routine runs once on another thread with a stack of at least the size
// asked for; an armed failure hands back its error number and runs nothing.
struct ThreadProbe {
  std::mutex lock;
  std::condition_variable done;
  bool ran = false;
  std::thread::id thread;
  size_t stack = 0;
};

void Probe(void* arg) {
  auto* p = static_cast<ThreadProbe*>(arg);
  pthread_attr_t attr;
  size_t stack = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  }
  std::lock_guard l(p->lock);
  p->ran = true;
  p->thread = std::this_thread::get_id();
  p->stack = stack;
  p->done.notify_all();
}

TEST(HostThreadTest, StartsRoutineWithAtLeastTheStackAsked) {
  for (size_t asked : {size_t{16384}, kHostMinThreadStack * 2}) {
    ThreadProbe probe;
    ASSERT_EQ(HostBeginThread(Probe, &probe, asked), 0);
    std::unique_lock l(probe.lock);
    ASSERT_TRUE(probe.done.wait_for(l, std::chrono::seconds(10), [&] { return probe.ran; }));
    EXPECT_NE(probe.thread, std::this_thread::get_id());
    EXPECT_GE(probe.stack, std::max(asked, kHostMinThreadStack));
  }
}

TEST(HostThreadTest, ArmedFailureRunsNothing) {
  ThreadProbe probe;
  HostFaultArm(HostFaultOp::kBeginThread, 1, HostFaultKind::kFail);
  EXPECT_EQ(HostBeginThread(Probe, &probe, 16384), EAGAIN);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::lock_guard l(probe.lock);
  EXPECT_FALSE(probe.ran);
}

}  // namespace

}  // namespace profkit
