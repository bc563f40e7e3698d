// Fault loop: for N = 1, 2, 3, ... fail (or shorten) the Nth write, sync or size change of
// one record operation, until no fault fires. Every operation is one unit, so each faulted
// run must fail with 5384 and leave the file byte for byte as it was (and sound); and the
// same operation run again without a fault must give exactly the bytes of an unfaulted run.
// Each operation runs on a small file and on one whose records lie past the first 64 KB.
#include <optional>

#include "host/host_journal.h"
#include "tests/store/store_fixture.h"

namespace profkit {

namespace {

enum class Operation {
  kWriteNewKey,
  kWriteLonger,
  kWriteShorter,
  kWriteNewApp,
  kDeleteKey,
  kDeleteLastKey,
  kDeleteApp,
  kDeleteTail,  // the key whose value ends the file: the release shortens it
};

struct FaultCase {
  std::string name;
  Operation op;
  HostFaultOp io;
  HostFaultKind kind;
  bool small;  // false: a 65535-byte value first, so the records lie past 64 KB
};

// A profile with a free list, so that allocation and release walk descriptors.
Bytes BaseFile(const std::string& path, bool small) {
  OpenStore s;
  EXPECT_TRUE(s.Open(path));
  if (!small) {
    EXPECT_TRUE(WriteText(s.handle, "Filler", "big", std::string(65535, 'f')));
  }
  EXPECT_TRUE(WriteText(s.handle, "Alpha", "one", "1111"));
  EXPECT_TRUE(WriteText(s.handle, "Alpha", "two", "22222222"));
  EXPECT_TRUE(WriteText(s.handle, "Alpha", "three", "333"));
  EXPECT_TRUE(WriteText(s.handle, "Beta", "solo", "4"));
  EXPECT_TRUE(WriteText(s.handle, "Gamma", "x", "55"));
  EXPECT_TRUE(WriteText(s.handle, "Gamma", "y", "66"));
  EXPECT_TRUE(DeleteKey(s.handle, "Alpha", "two"));
  EXPECT_TRUE(DeleteKey(s.handle, "Gamma", "x"));
  EXPECT_TRUE(WriteText(s.handle, "Omega", "tail", std::string(300, 't')));
  s.Close();
  Bytes b = ReadFileBytes(path);
  std::remove(path.c_str());
  return b;
}

const struct {
  const char* name;
  Operation op;
} kOperations[] = {
    {"WriteNewKey", Operation::kWriteNewKey},   {"WriteLonger", Operation::kWriteLonger},
    {"WriteShorter", Operation::kWriteShorter}, {"WriteNewApp", Operation::kWriteNewApp},
    {"DeleteKey", Operation::kDeleteKey},       {"DeleteLastKey", Operation::kDeleteLastKey},
    {"DeleteApp", Operation::kDeleteApp},       {"DeleteTail", Operation::kDeleteTail}};

bool RunOperation(HostFile f, Operation op) {
  switch (op) {
    case Operation::kWriteNewKey:
      return WriteText(f, "Alpha", "four", "a new value");
    case Operation::kWriteLonger:
      return WriteText(f, "Alpha", "one", "a value longer than before");
    case Operation::kWriteShorter:
      return WriteText(f, "Alpha", "one", "1");
    case Operation::kWriteNewApp:
      return WriteText(f, "Delta", "first", "a value");
    case Operation::kDeleteKey:
      return DeleteKey(f, "Alpha", "three");
    case Operation::kDeleteLastKey:
      return DeleteKey(f, "Beta", "solo");
    case Operation::kDeleteApp:
      return DeleteApp(f, "Alpha");
    case Operation::kDeleteTail:
      return DeleteApp(f, "Omega");
  }
  return false;
}

class FaultLoopTest : public StoreTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(FaultLoopTest, EveryFaultFailsTheCallAndLeavesTheFileAsItWas) {
  const FaultCase& c = GetParam();
  const std::string path = Path("fault");
  const Bytes base = BaseFile(path, c.small);
  // The bytes an unfaulted run leaves.
  Bytes expected;
  {
    OpenStore s;
    ASSERT_TRUE(s.OpenWith(path, base));
    ASSERT_TRUE(RunOperation(s.handle, c.op));
    s.Close();
    expected = ReadFileBytes(path);
  }
  bool sawSuccess = false;
  uint32_t n = 1;
  for (; n < 100 && !sawSuccess; ++n) {
    OpenStore s;
    ASSERT_TRUE(s.OpenWith(path, base));
    HostFaultReset();
    HostFaultArm(c.io, n, c.kind);
    const bool ok = RunOperation(s.handle, c.op);
    const bool fired = HostFaultFired();
    const uint16_t status = Store().statusWord;
    HostFaultReset();
    if (!fired) {
      EXPECT_TRUE(ok) << "N=" << n << " status " << status;
      EXPECT_EQ(s.FileBytes(), expected) << "N=" << n;
      sawSuccess = true;
      continue;
    }
    const Bytes after = s.FileBytes();
    if (ok) {
      // Only the journal's invalidation may fail without failing the call: the unit is in
      // the file by then (and the journal goes at close).
      EXPECT_EQ(status, PRF_OK) << "N=" << n;
      EXPECT_EQ(after, expected) << "N=" << n;
      EXPECT_EQ(c.io, HostFaultOp::kWrite) << "N=" << n;
      continue;
    }
    EXPECT_EQ(status, PRF_WRITE_FAILED) << "N=" << n;
    EXPECT_EQ(after, base) << "N=" << n << ": a failed unit must leave the file as it was";
    EXPECT_TRUE(s.ImageMatchesFile()) << "N=" << n;
    EXPECT_TRUE(CheckProfileBytes(after.data(), after.size()).sound()) << "N=" << n;
    // The same call again, now unfaulted, in the same open: the bytes of a clean run.
    EXPECT_TRUE(RunOperation(s.handle, c.op)) << "N=" << n;
    EXPECT_EQ(s.FileBytes(), expected) << "N=" << n << ": the retry after the fault";
    s.Close();
    // Nothing for recovery to do: the journal, if any, is gone with the close.
    EXPECT_NE(::access((path + "-journal").c_str(), F_OK), 0) << "N=" << n;
  }
  EXPECT_TRUE(sawSuccess) << "faults kept firing up to N=" << n;
  EXPECT_GT(n, 2u) << "the operation did no I/O of this kind";
}

// A machine crash at every host call of one unit, at its end and at every call of the
// close: the disk as the crash leaves it (every byte written so far, nothing after), then
// the recovery the next open makes. The file is the one before the unit or the one after
// it, never anything else; the one after once the unit reported success. A crash may also
// lose what was written but not yet synced: the journal's invalidation (its cleared magic,
// never synced by the unit itself) is put back valid too, and recovery still keeps the
// completed unit.
struct CrashCase {
  std::string name;
  Operation op;
  bool small;
};

class CrashLoopTest : public StoreTest, public testing::WithParamInterface<CrashCase> {};

struct DiskState {
  Bytes profile;
  std::optional<Bytes> journal;
  bool afterSuccess = false;  // taken once the unit had reported success
};

TEST_P(CrashLoopTest, RecoveryGivesTheFileBeforeOrAfterTheUnitAndAfterOnceItSucceeded) {
  const CrashCase& c = GetParam();
  const std::string path = Path("crash");
  const std::string journalPath = JournalPathFor(path);
  const Bytes base = BaseFile(path, c.small);
  std::vector<DiskState> states;
  bool succeeded = false;
  const auto snapshot = [&] {
    DiskState d;
    d.profile = ReadWholeFile(path);
    if (::access(journalPath.c_str(), F_OK) == 0) d.journal = ReadWholeFile(journalPath);
    d.afterSuccess = succeeded;
    states.push_back(std::move(d));
  };
  // Kept until the end: the file must stay the same one (the journal names its inode), and
  // the fixture removes it when it goes.
  OpenStore s;
  ASSERT_TRUE(s.OpenWith(path, base));
  HostFaultReset();
  HostFaultSetPause([&](HostFaultOp, uint32_t) { snapshot(); });
  succeeded = RunOperation(s.handle, c.op);
  ASSERT_TRUE(succeeded);
  snapshot();
  s.Close();
  HostFaultReset();
  const Bytes expected = ReadWholeFile(path);
  ASSERT_NE(expected, base);
  const Bytes magic = {'P', 'R', 'F', 'J', 'R', 'N', 'L', '2'};
  int lostInvalidations = 0;
  for (size_t i = 0; i < states.size(); ++i) {
    std::vector<DiskState> variants = {states[i]};
    const std::optional<Bytes>& j = states[i].journal;
    if (j && j->size() >= magic.size() &&
        std::all_of(j->begin(), j->begin() + 8, [](uint8_t b) { return b == 0; })) {
      DiskState lost = states[i];
      std::copy(magic.begin(), magic.end(), lost.journal->begin());
      // Invalidated only after the unit's bytes were in the file and synced.
      lost.afterSuccess = true;
      variants.push_back(std::move(lost));
      ++lostInvalidations;
    }
    for (const DiskState& d : variants) {
      SCOPED_TRACE("crash at call " + std::to_string(i + 1) + " of " +
                   std::to_string(states.size()) + (d.journal ? ", journal there" : "") +
                   (d.afterSuccess ? ", after success" : ""));
      // Written in place: the journal names the profile by its inode.
      ASSERT_TRUE(WriteFileBytes(path, d.profile));
      if (d.journal) {
        ASSERT_TRUE(WriteFileBytes(journalPath, *d.journal));
      } else {
        std::remove(journalPath.c_str());
      }
      HostOpenOptions options;
      const HostOpenResult opened = HostOpen(path.c_str(), options);
      ASSERT_EQ(opened.error, HOST_OK);
      const JournalRecovery r = RecoverProfile(path, opened.handle);
      HostClose(opened.handle);
      EXPECT_EQ(r.error, HOST_OK);
      EXPECT_NE(r.found, JournalState::kForeign);
      const Bytes after = ReadWholeFile(path);
      if (d.afterSuccess) {
        EXPECT_EQ(after, expected) << "a unit that reported success was rolled back";
      } else {
        EXPECT_TRUE(after == base || after == expected) << "neither before nor after the unit";
      }
      EXPECT_NE(::access(journalPath.c_str(), F_OK), 0) << "the journal stays";
    }
  }
  EXPECT_GT(lostInvalidations, 0) << "the unit never invalidated its journal";
}

std::vector<CrashCase> AllCrashCases() {
  std::vector<CrashCase> cases;
  for (auto& o : kOperations) {
    for (int small = 0; small < 2; ++small) {
      cases.push_back({std::string(o.name) + (small ? "InFirst64K" : "Past64K"), o.op, small == 1});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Crashes, CrashLoopTest, testing::ValuesIn(AllCrashCases()),
                         [](const testing::TestParamInfo<CrashCase>& i) { return i.param.name; });

std::vector<FaultCase> AllCases() {
  std::vector<FaultCase> cases;
  const struct {
    const char* name;
    HostFaultOp io;
    HostFaultKind kind;
  } ios[] = {{"WriteFail", HostFaultOp::kWrite, HostFaultKind::kFail},
             {"WriteShort", HostFaultOp::kWrite, HostFaultKind::kShort},
             {"SyncFail", HostFaultOp::kFlush, HostFaultKind::kFail},
             {"SetSizeFail", HostFaultOp::kSetSize, HostFaultKind::kFail}};
  for (auto& o : kOperations) {
    for (auto& io : ios) {
      // Only a release at the end of the file cuts it; the writes grow it by writing.
      if (io.io == HostFaultOp::kSetSize && o.op != Operation::kDeleteTail) continue;
      for (int small = 0; small < 2; ++small) {
        cases.push_back({std::string(o.name) + io.name + (small ? "InFirst64K" : "Past64K"), o.op,
                         io.io, io.kind, small == 1});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultLoopTest, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<FaultCase>& i) { return i.param.name; });

}  // namespace

}  // namespace profkit
