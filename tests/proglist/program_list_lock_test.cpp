// The program-list lock and the temporary blocks: the lock order seen from inside every
// nested profile request, signals held exactly while the lock is, a lock that cannot be
// taken, and a memory fault at every allocation of each operation.
#include "proglist/program_list_lock.h"

#include <pthread.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/host_fault.h"
#include "profile/store/store_check.h"
#include "proglist_fixture.h"

namespace profkit {

namespace {

// What a nested profile request saw when it reached its handler.
struct Seen {
  uint16_t code = 0;
  bool programListLock = false;
  bool serviceLock = false;
  bool signalsHeld = false;
};
std::vector<Seen> gSeen;
// Indexed by request code minus RQ_QUERY_SIZE. SetUp and TearDown use the fixed slots 0, 1 and 2,
// so RQ_QUERY_DATA and RQ_WRITE_DATA must stay the next two codes, or Watch would forward to the
// wrong handler.
ProfileHandler gReal[5] = {};

bool SigintBlocked() {
  // A null new set makes pthread_sigmask report the calling thread's mask without changing it.
  // SIGINT is the one signal sampled for the held set.
  sigset_t now;
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, SIGINT) == 1;
}

// The code is a template parameter because a handler receives just the engine and the block. The
// state is recorded before forwarding, so it is what the request found on arrival.
template <uint16_t kCode>
void Watch(Engine& engine, void* block) {
  gSeen.push_back(Seen{kCode, ProgramListLockHeld(), Service().lockHeld, SigintBlocked()});
  gReal[kCode - RQ_QUERY_SIZE](engine, block);
}

class ProgramListLockTest : public ProgramListTest {
 protected:
  void SetUp() override {
    ProgramListTest::SetUp();
    // SetProfileHandler hands back the handler it replaces; Watch forwards to it and TearDown
    // installs it again.
    gReal[0] = SetProfileHandler(RQ_QUERY_SIZE, Watch<RQ_QUERY_SIZE>);
    gReal[1] = SetProfileHandler(RQ_QUERY_DATA, Watch<RQ_QUERY_DATA>);
    gReal[2] = SetProfileHandler(RQ_WRITE_DATA, Watch<RQ_WRITE_DATA>);
    gSeen.clear();
  }
  void TearDown() override {
    SetProfileHandler(RQ_QUERY_SIZE, gReal[0]);
    SetProfileHandler(RQ_QUERY_DATA, gReal[1]);
    SetProfileHandler(RQ_WRITE_DATA, gReal[2]);
    ProgramListTest::TearDown();
  }
};

TEST_F(ProgramListLockTest, EveryNestedRequestTakesTheServiceLockInsideTheProgramListLock) {
  // Programs a and b get handles 0x00010001 and 0x00010002, which the last two rows drop and
  // rename. The rows share one profile and run in this order.
  EntryHandle g = Group("Main");
  AddProgram(g, "a");
  AddProgram(g, "b");
  ProgramInfo renamed;
  renamed.title = "c";
  struct Op {
    const char* what;
    std::function<bool()> run;
    bool allUnderLock;  // false: some reads come before the lock is taken
  } const ops[] = {
      {"EnsureGroup", [&] { return Group("Other") != 0; }, true},
      {"InsertProgram", [&] { return AddProgram(g, "d") != 0; }, true},
      {"ReadTitles", [&] { return !Titles(TOP_LEVEL_HANDLE).empty(); }, true},
      {"ReadTitles default group", [&] { return !Titles(DEFAULT_GROUP_HANDLE).empty(); },
       false},  // the default group is looked up first
      {"AlterEntry", [&] { return AlterEntry(p, 0x00010002, &renamed) == 1; },
       true},  // the lock comes first, before the group protection is read
      {"DropProgram", [&] { return DropProgram(p, 0x00010001) == 1; }, false},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.what);
    gSeen.clear();
    ASSERT_TRUE(op.run());
    // Without a recorded request the checks in the loop below would pass while testing nothing.
    ASSERT_FALSE(gSeen.empty());
    bool someUnderLock = false;
    for (const Seen& s : gSeen) {
      EXPECT_TRUE(s.serviceLock) << s.code;
      // Equality covers both directions: signals held with the lock, and not held for a request
      // that comes before it.
      EXPECT_EQ(s.signalsHeld, s.programListLock) << s.code;
      someUnderLock |= s.programListLock;
      EXPECT_TRUE(s.programListLock || !op.allUnderLock) << s.code;
    }
    EXPECT_TRUE(someUnderLock);
    EXPECT_FALSE(ProgramListLockHeld());
    EXPECT_FALSE(Service().lockHeld);
    EXPECT_FALSE(SigintBlocked());
  }
}

TEST_F(ProgramListLockTest, ALockThatCannotBeTakenFailsEveryOperationAndWritesNothing) {
  EntryHandle g = Group("Main");
  AddProgram(g, "a");
  const Bytes before = FileBytes("p.ini");
  ProgramInfo info;
  info.title = "x";
  struct Op {
    const char* what;
    std::function<uint32_t()> run;
  } const ops[] = {
      {"EnsureGroup", [&] { return Group("Other"); }},
      {"InsertProgram", [&] { return AddProgram(g, "b"); }},
      {"ReadTitles", [&] { return ReadTitles(p, g, nullptr, 0, nullptr); }},
      {"AlterEntry", [&] { return uint32_t{AlterEntry(p, 0x00010001, &info)}; }},
      {"DropProgram", [&] { return uint32_t{DropProgram(p, 0x00010001)}; }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.what);
    ClearErrorHookRecord();
    // Taking the lock includes holding signals, so a failure of the first hold makes the lock
    // itself fail.
    HostFaultArm(HostFaultOp::kHoldSignals, 1, HostFaultKind::kFail);
    EXPECT_EQ(op.run(), 0u);
    HostFaultReset();
    EXPECT_EQ(TakeCellCode(), PRF_PL_LOCK_FAILED);
    EXPECT_FALSE(ProgramListLockHeld());
    EXPECT_FALSE(SigintBlocked());
  }
  EXPECT_EQ(FileBytes("p.ini"), before);
}

// A memory fault at the nth allocation of an operation, for n = 1, 2, ...: every run ends
// in success or in a documented failure, leaves a sound file and no lock or signal held,
// and once n passes the operation's allocations the run is the clean one.
class MemoryFaultLoopTest : public ProgramListTest {
 protected:
  Bytes snapshot;

  // Builds the common start: group 1 with programs 1 and 2, and group 2 without programs. The
  // profile is closed before the snapshot is read, so the snapshot holds the finished file.
  void Prepare() {
    EntryHandle g = Group("Main");
    Group("Utilities");
    AddProgram(g, "a");
    AddProgram(g, "b");
    ASSERT_EQ(CloseProfile(p), 1u);
    snapshot = FileBytes("p.ini");
    Reopen();
  }
  // Puts the snapshot back under a fresh handle, so changes of one run do not reach the next. The
  // run lambdas read p when called and so use the new handle.
  void Reopen() {
    if (p != 0) CloseProfile(p);
    ASSERT_TRUE(WriteFileBytes(Path("p.ini"), snapshot));
    p = Open("p.ini");
    ASSERT_NE(p, 0u);
  }

  struct Outcome {
    uint32_t result = 0;
    Bytes file;
    std::vector<uint16_t> codes;
  };

  void Loop(const char* what, const std::function<uint32_t()>& run,
            const std::vector<uint16_t>& documented) {
    SCOPED_TRACE(what);
    Reopen();
    ClearErrorHookRecord();
    // Braced initialisers are evaluated left to right, so run() has finished before the file and
    // the codes are read.
    Outcome clean{run(), FileBytes("p.ini"), CellCodes()};
    ASSERT_TRUE(clean.codes.empty());
    int failures = 0;
    bool reachedClean = false;
    // An operation with three allocations that matter fails at n = 1, 2 and 3 and matches the
    // clean run at n = 4. The limit of 12 leaves room for eleven.
    for (uint32_t n = 1; n <= 12 && !reachedClean; ++n) {
      SCOPED_TRACE(n);
      Reopen();
      ClearErrorHookRecord();
      HostFaultArm(HostFaultOp::kAllocate, n, HostFaultKind::kFail);
      Outcome o{run(), {}, CellCodes()};
      HostFaultReset();
      // Read after disarming, so that an unused fault cannot strike the read itself.
      o.file = FileBytes("p.ini");
      CheckReport report = CheckProfileBytes(o.file.data(), o.file.size());
      EXPECT_TRUE(report.sound());
      EXPECT_FALSE(ProgramListLockHeld());
      EXPECT_FALSE(SigintBlocked());
      if (o.result == clean.result && o.file == clean.file && o.codes.empty()) {
        reachedClean = true;
        continue;
      }
      ++failures;
      for (uint16_t c : o.codes) {
        EXPECT_TRUE(std::find(documented.begin(), documented.end(), c) != documented.end()) << c;
      }
    }
    // At least one fault must have shown; otherwise the loop would not have reached an allocation
    // of the operation.
    EXPECT_GT(failures, 0);
    EXPECT_TRUE(reachedClean);
  }
};

TEST_F(MemoryFaultLoopTest, EveryAllocationOfEveryOperation) {
  Prepare();
  ProgramInfo info;
  info.title = "renamed";
  Loop("EnsureGroup", [&] { return Group("New"); }, {HOST_NOT_ENOUGH_MEMORY});
  Loop("InsertProgram", [&] { return AddProgram(0x00010000, "c"); }, {PRF_PL_NO_MEMORY});
  // Both calls run under the same fault count, so the size query and the filling call are both
  // covered. A failed query returns 0, the failure result, without trying the second call.
  Loop("ReadTitles",
       [&] {
         uint32_t needed = ReadTitles(p, 0x00010000, nullptr, 0, nullptr);
         if (needed == 0) return 0u;
         Bytes buffer(needed);
         return ReadTitles(p, 0x00010000, buffer.data(), needed, nullptr);
       },
       {PRF_PL_NO_MEMORY});
  Loop("AlterEntry", [&] { return uint32_t{AlterEntry(p, 0x00010002, &info)}; },
       {PRF_PL_NO_MEMORY, PRF_PL_NO_ENTRY});
  Loop("DropProgram", [&] { return uint32_t{DropProgram(p, 0x00010001)}; },
       {PRF_PL_NO_MEMORY, PRF_PL_NO_ENTRY, PRF_PL_BAD_HANDLE});
  Loop("ConvertProgramList", [&] { return uint32_t{ConvertProgramList(p)}; }, {PRF_PL_NO_MEMORY});
  Loop("FixMainUtilities", [&] { return uint32_t{FixMainUtilities(p)}; }, {PRF_PL_NO_MEMORY});
}

}  // namespace

}  // namespace profkit
