// Every change the engine makes is one unit, a profile write and a program-list operation
// alike. Two loops over the units that change a profile (a new key, a longer and a shorter
// value, a new application, deleting a key and an application, inserting a program):
//   - faults: the Nth write, sync or size change of the unit fails; the call fails, the file
//     is byte for byte as before and sound, and the same call then made without a fault
//     gives the bytes of an unfaulted run;
//   - crashes: the process making the call is killed at its Nth write, sync or size change
//     (a child, killed through the fault seam); after the next open has recovered the file,
//     it is exactly the state before or after the unit, never anything else, and no journal
//     is left.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "profile/store/store_check.h"
#include "proglist_fixture.h"

namespace profkit {

namespace {

struct UnitCase {
  const char* name;
  std::function<bool(uint32_t profile)> run;
};

const std::string kLong(300, 'L');

const UnitCase kUnits[] = {
    {"NewKey", [](uint32_t p) { return WriteProfileString(p, "Alpha", "four", "new") != 0; }},
    {"LongerValue",
     [](uint32_t p) { return WriteProfileString(p, "Alpha", "one", kLong.c_str()) != 0; }},
    {"ShorterValue", [](uint32_t p) { return WriteProfileString(p, "Alpha", "one", "1") != 0; }},
    {"NewApplication",
     [](uint32_t p) { return WriteProfileString(p, "Delta", "first", "value") != 0; }},
    {"DeleteKey",
     [](uint32_t p) { return WriteProfileData(p, "Alpha", "three", nullptr, 0) != 0; }},
    {"DeleteApplication",
     [](uint32_t p) { return WriteProfileData(p, "Omega", nullptr, nullptr, 0) != 0; }},
    {"InsertProgram",
     [](uint32_t p) {
       ProgramInfo info;
       info.title = "Clock";
       info.textA = "CLOCK.EXE";
       return InsertProgram(p, &info, 0x00010000) != 0;
     }},
};

const HostFaultOp kFaultOps[] = {HostFaultOp::kWrite, HostFaultOp::kFlush, HostFaultOp::kSetSize};

class UnitTest : public ProgramListTest {
 protected:
  void SetUp() override {
    ProgramListTest::SetUp();
    ASSERT_NE(Group("Main"), 0u);
    ProgramInfo info;
    info.title = "Editor";
    ASSERT_NE(InsertProgram(p, &info, 0x00010000), 0u);
    Put("Alpha", "one", Text("1111"));
    Put("Alpha", "two", Text("22222222"));
    Put("Alpha", "three", Text("333"));
    Put("Omega", "tail", Bytes(400, 't'));
    ASSERT_EQ(WriteProfileData(p, "Alpha", "two", nullptr, 0), 1u);
    Reopen();
    base = FileBytes("p.ini");
  }

  static Bytes Text(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
  }
  EntryHandle Group(const char* title) {
    std::string t = title;
    return EnsureGroup(p, t.data(), 0);
  }
  void Reopen() {
    ASSERT_EQ(CloseProfile(p), 1u);
    p = Open("p.ini");
    ASSERT_NE(p, 0u);
  }
  void Restore() {
    ASSERT_EQ(CloseProfile(p), 1u);
    WriteFileBytes(Path("p.ini"), base);
    p = Open("p.ini");
    ASSERT_NE(p, 0u);
  }
  bool JournalLeft() const { return ::access((Path("p.ini") + "-journal").c_str(), F_OK) == 0; }

  // The bytes an unfaulted run of the unit leaves.
  Bytes After(const UnitCase& u) {
    EXPECT_TRUE(u.run(p)) << u.name;
    Reopen();
    Bytes after = FileBytes("p.ini");
    Restore();
    return after;
  }

  Bytes base;
};

TEST_F(UnitTest, AFaultAnywhereInAUnitLeavesTheFileAsItWas) {
  for (const UnitCase& u : kUnits) {
    const Bytes after = After(u);
    ASSERT_NE(after, base) << u.name;
    for (HostFaultOp op : kFaultOps) {
      uint32_t n = 1;
      for (; n < 100; ++n) {
        SCOPED_TRACE(std::string(u.name) + " op " + std::to_string(static_cast<int>(op)) +
                     " N=" + std::to_string(n));
        HostFaultReset();
        HostFaultArm(op, n, HostFaultKind::kFail);
        const bool ok = u.run(p);
        const bool fired = HostFaultFired();
        HostFaultReset();
        const Bytes now = FileBytes("p.ini");
        if (!fired) {
          EXPECT_TRUE(ok);
          EXPECT_EQ(now, after);
          Restore();
          break;
        }
        if (ok) {
          // Only the journal's invalidation may fail once the unit is in the file.
          EXPECT_EQ(op, HostFaultOp::kWrite);
          EXPECT_EQ(now, after);
        } else {
          EXPECT_EQ(now, base);
          EXPECT_TRUE(CheckProfileBytes(now.data(), now.size()).sound());
          EXPECT_TRUE(u.run(p)) << "the same call again, unfaulted";
          EXPECT_EQ(FileBytes("p.ini"), after);
        }
        Restore();
      }
      EXPECT_LT(n, 100u) << u.name;
    }
  }
}

TEST_F(UnitTest, AKillAnywhereInAUnitLeavesBeforeOrAfterOnceRecovered) {
  int killedBefore = 0;
  int killedAfter = 0;
  for (const UnitCase& u : kUnits) {
    const Bytes after = After(u);
    for (HostFaultOp op : kFaultOps) {
      for (uint32_t n = 1; n < 100; ++n) {
        SCOPED_TRACE(std::string(u.name) + " op " + std::to_string(static_cast<int>(op)) +
                     " N=" + std::to_string(n));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          HostFaultReset();
          HostFaultArm(op, n, HostFaultKind::kKill);
          const bool ok = u.run(p);
          CloseProfile(p);
          ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The parent's open is older than the child's changes: open the file afresh, which
        // recovers it.
        ASSERT_EQ(CloseProfile(p), 1u);
        p = Open("p.ini");
        ASSERT_NE(p, 0u);
        const Bytes now = FileBytes("p.ini");
        EXPECT_FALSE(JournalLeft());
        if (!WIFSIGNALED(status)) {
          EXPECT_EQ(WEXITSTATUS(status), 0);
          EXPECT_EQ(now, after);
          Restore();
          break;
        }
        EXPECT_TRUE(now == base || now == after) << "neither before nor after";
        (now == base ? killedBefore : killedAfter) += 1;
        Restore();
      }
    }
  }
  EXPECT_GT(killedBefore, 0);
  EXPECT_GT(killedAfter, 0);
}

}  // namespace

}  // namespace profkit
