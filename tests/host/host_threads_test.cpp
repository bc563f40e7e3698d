// Host files from several threads at once: each thread opens, writes, reads, renames and
// closes files of its own while the others do the same, first through the real table, then
// with the fault seam in place counting every call.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "host/host_fault.h"
#include "host/host_file.h"
#include "host/host_profile.h"
#include "host/host_system.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

constexpr int kThreads = 8;
constexpr uint32_t kBytes = 4096;

// Which thread holds each handle now (0: none). An open that returns a handle another
// thread still holds is the fault these tests look for.
std::atomic<int> holder[65536];

// The bytes thread t writes in round r: no two (t, r) alike.
std::vector<uint8_t> Pattern(int t, int r) {
  std::vector<uint8_t> bytes(kBytes);
  for (uint32_t i = 0; i < kBytes; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + t * 31 + r * 13);
  return bytes;
}

struct Worker {
  std::string failure;  // empty: every step did what it should

  bool Check(bool ok, const std::string& what) {
    if (!ok && failure.empty()) failure = what;
    return ok;
  }

  // Opens path for this thread and records the handle as this thread's.
  HostFile Open(const std::string& path, HostOpenAction action, int t) {
    HostOpenOptions options;
    options.action = action;
    const HostOpenResult r = HostOpen(path.c_str(), options);
    if (!Check(r.error == HOST_OK, "open " + path + ": " + std::to_string(r.error))) {
      return HOST_NO_FILE;
    }
    int other = 0;
    if (!holder[r.handle].compare_exchange_strong(other, t + 1)) {
      Check(false, "handle " + std::to_string(r.handle) + " handed to thread " + std::to_string(t) +
                       " while thread " + std::to_string(other - 1) + " holds it");
    }
    return r.handle;
  }

  void Close(HostFile f, int t) {
    int mine = t + 1;
    Check(holder[f].compare_exchange_strong(mine, 0), "handle held by another thread at close");
    Check(HostClose(f) == HOST_OK, "close");
  }

  // One round: a new file written in two halves (positioned, then at a seek), read back
  // both ways, cut, renamed and deleted.
  void Round(const TempDir& dir, int t, int r) {
    const std::string path = dir.File("t" + std::to_string(t) + ".ini");
    const std::string moved = dir.File("t" + std::to_string(t) + "-moved.ini");
    const std::vector<uint8_t> bytes = Pattern(t, r);
    const HostFile f = Open(path, HostOpenAction::kCreateNew, t);
    if (f == HOST_NO_FILE) return;
    uint32_t n = 0;
    Check(HostWriteAt(f, 0, bytes.data(), kBytes / 2, &n) == HOST_OK && n == kBytes / 2,
          "write at");
    Check(HostSeek(f, kBytes / 2, &n) == HOST_OK && n == kBytes / 2, "seek");
    Check(HostWrite(f, bytes.data() + kBytes / 2, kBytes / 2, &n) == HOST_OK && n == kBytes / 2,
          "write");
    std::vector<uint8_t> back(kBytes);
    Check(HostReadAt(f, 0, back.data(), kBytes, &n) == HOST_OK && n == kBytes && back == bytes,
          "read at gives another file's bytes");
    back.assign(kBytes, 0);
    Check(HostSeek(f, 0, &n) == HOST_OK && HostRead(f, back.data(), kBytes, &n) == HOST_OK &&
              n == kBytes && back == bytes,
          "read gives another file's bytes");
    uint64_t size = 0;
    Check(HostSetSize(f, 100) == HOST_OK && HostFileSize(f, &size) == HOST_OK && size == 100,
          "set size");
    Close(f, t);
    Check(HostRename(path.c_str(), moved.c_str()) == HOST_OK, "rename");
    Check(HostDelete(moved.c_str()) == HOST_OK, "delete");
  }

  // A file held open over every round, written at each round's own place, so that the
  // others' opens and closes go on while this handle stays in use.
  void Run(const TempDir& dir, int t, int rounds) {
    const std::string kept = dir.File("kept" + std::to_string(t) + ".ini");
    const HostFile k = Open(kept, HostOpenAction::kOpenOrCreate, t);
    if (k == HOST_NO_FILE) return;
    for (int r = 0; r < rounds && failure.empty(); ++r) {
      const uint8_t mark = static_cast<uint8_t>(t * 16 + r);
      uint32_t n = 0;
      Check(HostWriteAt(k, static_cast<uint64_t>(r), &mark, 1, &n) == HOST_OK && n == 1,
            "write to the kept file");
      Round(dir, t, r);
    }
    Check(HostFlush(k) == HOST_OK, "flush");
    std::vector<uint8_t> back(static_cast<size_t>(rounds));
    uint32_t n = 0;
    Check(HostReadAt(k, 0, back.data(), static_cast<uint32_t>(rounds), &n) == HOST_OK &&
              n == static_cast<uint32_t>(rounds),
          "read the kept file");
    for (int r = 0; r < rounds; ++r) {
      Check(back[static_cast<size_t>(r)] == static_cast<uint8_t>(t * 16 + r),
            "kept file byte " + std::to_string(r));
    }
    Close(k, t);
  }
};

// Runs kThreads workers at once; every one must finish without a failure.
void RunThreads(const TempDir& dir, int rounds) {
  std::vector<Worker> workers(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] { workers[static_cast<size_t>(t)].Run(dir, t, rounds); });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(workers[static_cast<size_t>(t)].failure, "") << "thread " << t;
  }
}

TEST(HostThreadsTest, FilesOfTheirOwnThroughTheRealTable) {
  ASSERT_FALSE(HostFaultInstalled());
  ASSERT_EQ(&HostSystemInUse(), &HostRealSystem());
  TempDir dir;
  RunThreads(dir, 200);
}

// The seam's counts hold every call of every thread, each once.
TEST(HostThreadsTest, TheSeamCountsEveryThreadsCalls) {
  TempDir dir;
  HostFaultReset();
  constexpr int kRounds = 50;
  RunThreads(dir, kRounds);
  // Per thread: the kept file's open, a write and a round per round, a flush and a read.
  // Per round: one open and lock, a seek before the write and another before the read, a
  // write at and a write, a read at and a read, a set size, a rename and a delete.
  const uint32_t rounds = kThreads * kRounds;
  EXPECT_EQ(HostFaultCount(HostFaultOp::kOpen), kThreads + rounds);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kLock), kThreads + rounds);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kSeek), 2 * rounds);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kWrite), 3 * rounds);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kRead), kThreads + 2 * rounds);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kFlush), static_cast<uint32_t>(kThreads));
  EXPECT_EQ(HostFaultCount(HostFaultOp::kSetSize), rounds);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kRename), rounds);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kDelete), rounds);
  EXPECT_FALSE(HostFaultFired());
  HostFaultRemove();
}

// The host's profile services from several threads at once, each on a profile of its own:
// what one thread writes is what it reads back after the write-back, and the reason of a
// failure is the failing thread's own while the others' calls succeed.
TEST(HostThreadsTest, ProfileServicesOfTheirOwn) {
  TempDir dir;
  constexpr int kRounds = 20;
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::string& failure = failures[static_cast<size_t>(t)];
      const std::string path = dir.File("p" + std::to_string(t) + ".ini");
      const std::string app = "App" + std::to_string(t);
      for (int r = 0; r < kRounds && failure.empty(); ++r) {
        const std::string value = "value " + std::to_string(t) + "." + std::to_string(r);
        HostProfile p = HostOpenProfile(1, path.c_str());
        if (p == 0 || !HostWriteProfileString(p, app.c_str(), "Key", value.c_str()) ||
            !HostCloseProfile(p)) {
          failure = "write round " + std::to_string(r);
          break;
        }
        p = HostOpenProfile(1, path.c_str());
        char text[64] = {};
        HostQueryProfileString(p, app.c_str(), "Key", "", text, sizeof text);
        if (text != value) failure = "read back " + std::string(text) + " for " + value;
        HostQueryProfileString(p, app.c_str(), "Missing", "", text, sizeof text);
        if (HostProfileLastError() != HostProfileStatus::kNotFound) failure = "reason lost";
        HostCloseProfile(p);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[static_cast<size_t>(t)], "") << t;
}

}  // namespace

}  // namespace profkit
