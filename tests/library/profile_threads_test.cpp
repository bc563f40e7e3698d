// libprofkit in threads and across moves, through the public API only: Profiles of their own
// in eight threads write exactly the bytes one thread writes; a Profile shared by threads
// stays sound and refuses other threads' edits while one thread's transaction is open; a
// Transaction follows its Profile's state across a move; a moved-from Profile throws; a
// forked child cannot use (nor, ending, disturb) its parent's Profile.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "profkit/profkit.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

using profkit::Access;
using profkit::Profile;
using profkit::Transaction;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <typename F>
std::string ErrorOf(F f) {
  try {
    f();
  } catch (const profkit::Error& e) {
    return e.what();
  }
  return "(no profkit::Error)";
}

// One edit of a run: a set of app/key to value, or (value empty) a delete of the key.
struct Step {
  std::string app, key, value;
};

// A run of sets and deletes over a few applications and keys, different for each seed:
// keys are set, set again with values of other lengths and deleted, so that records move,
// space is freed and taken again.
std::vector<Step> Steps(uint32_t seed, int count) {
  std::vector<Step> steps;
  uint32_t x = seed * 2654435761u + 1;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (int i = 0; i < count; ++i) {
    Step s;
    s.app = "App" + std::to_string(next() % 6);
    s.key = "Key" + std::to_string(next() % 40);
    if (next() % 4 != 0) s.value = std::string(1 + next() % 60, static_cast<char>('a' + i % 26));
    steps.push_back(std::move(s));
  }
  return steps;
}

void RunSteps(const std::string& path, const std::vector<Step>& steps) {
  Profile p = Profile::Open(path, Access::kEdit);
  for (const Step& s : steps) {
    if (s.value.empty()) {
      p.Delete(s.app, s.key);
    } else {
      p.SetText(s.app, s.key, s.value);
    }
  }
  p.Close();
}

TEST(ProfileThreads, ProfilesOfTheirOwnInEightThreadsWriteWhatOneThreadWrites) {
  constexpr int kThreads = 8;
  constexpr int kSteps = 2000;
  TempDir dir;
  std::vector<std::vector<Step>> runs;
  for (int t = 0; t < kThreads; ++t) runs.push_back(Steps(static_cast<uint32_t>(t + 1), kSteps));

  // The reference: every run in this thread, one after the other.
  for (int t = 0; t < kThreads; ++t)
    RunSteps(dir.File("one" + std::to_string(t) + ".ini"), runs[t]);

  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        RunSteps(dir.File("many" + std::to_string(t) + ".ini"), runs[t]);
      } catch (const std::exception& e) {
        failures[t] = e.what();
      }
    });
  }
  for (std::thread& t : threads) t.join();

  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE("thread " + std::to_string(t));
    EXPECT_EQ(failures[t], "");
    const std::string many = dir.File("many" + std::to_string(t) + ".ini");
    EXPECT_TRUE(profkit::CheckFile(many).empty());
    Profile p = Profile::Open(many);
    EXPECT_TRUE(p.Check().empty());
    EXPECT_FALSE(p.Applications().empty());
    const std::string one = Slurp(dir.File("one" + std::to_string(t) + ".ini"));
    EXPECT_GT(one.size(), 20u);
    EXPECT_TRUE(Slurp(many) == one) << "the bytes differ from the single-threaded run";
  }
}

TEST(ProfileThreads, SharedProfileTakesTurnsAndStaysSound) {
  constexpr int kThreads = 4;
  constexpr int kKeys = 150;
  TempDir dir;
  const std::string path = dir.File("shared.ini");
  Profile p = Profile::Open(path, Access::kEdit);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string app = "T" + std::to_string(t);
      try {
        for (int k = 0; k < kKeys; ++k) {
          p.SetText(app, "k" + std::to_string(k), std::string(1 + (k * 7 + t) % 50, 'v'));
          // Reads between other threads' writes see whole values.
          if (p.GetText(app, "k" + std::to_string(k))->size() != size_t(1 + (k * 7 + t) % 50)) {
            ++failures;
          }
          if (k % 3 == 0) p.Delete(app, "k" + std::to_string(k));
        }
      } catch (const std::exception&) {
        ++failures;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(p.Check().empty());
  for (int t = 0; t < kThreads; ++t) {
    const std::vector<std::string> keys = p.Keys("T" + std::to_string(t));
    EXPECT_EQ(keys.size(), size_t(kKeys - (kKeys + 2) / 3));
    for (int k = 0; k < kKeys; ++k) {
      EXPECT_EQ(p.Get("T" + std::to_string(t), "k" + std::to_string(k)).has_value(), k % 3 != 0);
    }
  }
}

TEST(ProfileThreads, AnotherThreadsEditDuringATransactionIsRefusedNotTakenIn) {
  TempDir dir;
  Profile p = Profile::Open(dir.File("t.ini"), Access::kEdit);
  p.SetText("A", "before", "1");
  {
    Transaction t(p);
    p.SetText("A", "mine", "1");
    std::string refused;
    std::thread other([&] {
      refused = ErrorOf([&] { p.SetText("A", "theirs", "1"); });
      // Reads are not edits: they go on, and show the file without the kept edit.
      if (p.Get("A", "mine").has_value()) refused += " (read saw a kept edit)";
    });
    other.join();
    EXPECT_NE(refused.find("another thread has a transaction open"), std::string::npos) << refused;
    EXPECT_EQ(t.pending(), 1u);
    t.Rollback();
  }
  EXPECT_EQ(p.Keys("A"), std::vector<std::string>{"before"});
  // With the transaction over, the other thread's edits go through again.
  std::thread([&] { p.SetText("A", "theirs", "2"); }).join();
  EXPECT_EQ(p.GetText("A", "theirs"), "2");
  EXPECT_TRUE(p.Check().empty());
}

TEST(ProfileMoves, TransactionFollowsTheMovedState) {
  TempDir dir;
  const std::string path = dir.File("m.ini");
  struct Case {
    const char* name;
    bool commit;
  };
  for (const Case& c : {Case{"committed", true}, Case{"rolled back", false}}) {
    SCOPED_TRACE(c.name);
    std::remove(path.c_str());
    Profile a = Profile::Open(path, Access::kEdit);
    std::optional<Profile> b;
    {
      Transaction t(a);
      b.emplace(std::move(a));
      b->SetText("A", "k", "in");  // kept by t, which now serves b
      EXPECT_EQ(t.pending(), 1u);
      EXPECT_EQ(b->GetText("A", "k"), "in");  // b's reads see t's kept edit
      // Still one transaction: b's state has t open.
      EXPECT_NE(ErrorOf([&] { Transaction again(*b); }).find("already open"), std::string::npos);
      if (c.commit) t.Commit();
    }
    EXPECT_EQ(b->GetText("A", "k"), c.commit ? std::optional<std::string>("in") : std::nullopt);
    // The transaction is over: edits write at once and a new transaction can begin.
    b->SetText("A", "after", "1");
    EXPECT_EQ(b->GetText("A", "after"), "1");
    Transaction next(*b);
    b->SetText("A", "next", "1");
    next.Commit();
    EXPECT_EQ(b->GetText("A", "next"), "1");
  }
}

TEST(ProfileMoves, EveryMemberOfAMovedFromProfileThrows) {
  TempDir dir;
  Profile a = Profile::Open(dir.File("m.ini"), Access::kEdit);
  a.SetText("A", "k", "v");
  Profile b = std::move(a);
  const std::vector<std::pair<const char*, std::function<void()>>> members = {
      {"path", [&] { (void)a.path(); }},
      {"editable", [&] { (void)a.editable(); }},
      {"Applications", [&] { (void)a.Applications(); }},
      {"Keys", [&] { (void)a.Keys("A"); }},
      {"Get", [&] { (void)a.Get("A", "k"); }},
      {"GetText", [&] { (void)a.GetText("A", "k"); }},
      {"Set", [&] { a.Set("A", "k", "v"); }},
      {"SetText", [&] { a.SetText("A", "k", "v"); }},
      {"Delete", [&] { (void)a.Delete("A", "k"); }},
      {"DeleteApplication", [&] { (void)a.DeleteApplication("A"); }},
      {"Check", [&] { (void)a.Check(); }},
      {"Close", [&] { a.Close(); }},
      {"Transaction", [&] { Transaction t(a); }},
  };
  for (const auto& [name, call] : members) {
    EXPECT_EQ(ErrorOf(call), "profile is not open") << name;
  }
  EXPECT_FALSE(a.is_open());
  // The file went with the move.
  EXPECT_EQ(b.GetText("A", "k"), "v");
  // Assigning over a Profile closes its file first: it can be opened again at once.
  b = Profile::Open(dir.File("other.ini"), Access::kEdit);
  Profile again = Profile::Open(dir.File("m.ini"), Access::kEdit);
  EXPECT_EQ(again.GetText("A", "k"), "v");
}

TEST(ProfileFork, ChildIsRefusedAndItsEndLeavesTheParentsFileAlone) {
  TempDir dir;
  const std::string path = dir.File("f.ini");
  Profile p = Profile::Open(path, Access::kEdit);
  p.SetText("A", "parent", "1");
  const std::string before = Slurp(path);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Each check failed adds its bit to the exit status.
    int status = 0;
    if (ErrorOf([&] { p.SetText("A", "child", "1"); }).find("a forked child cannot use it") ==
        std::string::npos) {
      status |= 1;
    }
    if (ErrorOf([&] { (void)p.Get("A", "parent"); }).find("forked child") == std::string::npos) {
      status |= 2;
    }
    { Profile ending = std::move(p); }  // its end must not close or write the parent's file
    ::_exit(status);
  }
  int wstatus = -1;
  ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 0);
  EXPECT_EQ(Slurp(path), before);
  // The journal beside it, kept while the parent holds the file, was not removed.
  EXPECT_EQ(::access((path + "-journal").c_str(), F_OK), 0);
  // The parent's Profile goes on as before: its lock, its image, its journal.
  p.SetText("A", "after", "2");
  EXPECT_EQ(p.Keys("A"), (std::vector<std::string>{"parent", "after"}));
  EXPECT_TRUE(p.Check().empty());
}

}  // namespace

}  // namespace profkit
