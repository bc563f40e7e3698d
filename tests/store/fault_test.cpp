// Fault loop: for N = 1, 2, 3, ... fail (or shorten) the Nth seek, read or write of one
// record operation, until no fault fires. Each run must end with the operation's code
// (4866 for seeks and reads, 5384 for writes), and the file must still open and be walked
// to the end without hanging. A run whose fault hit before anything was written must leave
// the file byte for byte as it was, and so sound to the checker.
//
// Reads inside the image never reach the host, so each operation also runs on a file whose
// records lie past the image (a 65535-byte value first), where its reads reach the seam.
#include "tests/store/store_fixture.h"

namespace {

enum class Operation { kWriteNewKey, kWriteLonger, kDeleteKey, kDeleteLastKey };

struct FaultCase {
  const char* name;
  Operation op;
  HostFaultOp io;
  HostFaultKind kind;
  bool small;  // true: everything inside the image; false: the records lie past it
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
  s.Close();
  Bytes b = ReadFileBytes(path);
  std::remove(path.c_str());
  return b;
}

bool RunOperation(HostFile f, Operation op) {
  switch (op) {
    case Operation::kWriteNewKey:
      return WriteText(f, "Alpha", "four", "a new value");
    case Operation::kWriteLonger:
      return WriteText(f, "Alpha", "one", "a value longer than before");
    case Operation::kDeleteKey:
      return DeleteKey(f, "Alpha", "three");
    case Operation::kDeleteLastKey:
      return DeleteKey(f, "Beta", "solo");
  }
  return false;
}

// Walks every list of the file; returns false only if a walk hangs (it cannot: the test's
// timeout would catch it) or a result breaks its contract.
void WalkEverything(HostFile f) {
  char apps[4096];
  uint16_t size = sizeof apps;
  if (!ListAppNames(f, apps, &size)) {
    EXPECT_TRUE(Store().statusWord == PRF_FILE_IO_FAILED ||
                Store().statusWord == PRF_BUFFER_TOO_SMALL);
    return;
  }
  for (const std::string& app : SplitList(apps, size)) {
    char keys[4096];
    uint16_t ks = sizeof keys;
    if (!ListKeyNames(f, app.c_str(), keys, &ks)) {
      EXPECT_EQ(Store().statusWord, PRF_FILE_IO_FAILED);
      continue;
    }
    for (const std::string& key : SplitList(keys, ks)) {
      char value[256];
      uint16_t vs = sizeof value;
      if (!ReadKeyData(f, app.c_str(), key.c_str(), value, &vs)) {
        EXPECT_EQ(Store().statusWord, PRF_FILE_IO_FAILED);
      }
    }
  }
}

class FaultLoopTest : public StoreTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(FaultLoopTest, EveryFaultReportsItsCodeAndLeavesAWalkableFile) {
  const FaultCase& c = GetParam();
  const std::string path = Path("fault");
  const Bytes base = BaseFile(path, c.small);
  const uint16_t expected = c.io == HostFaultOp::kWrite ? PRF_WRITE_FAILED : PRF_FILE_IO_FAILED;
  bool sawSuccess = false;
  uint32_t n = 1;
  for (; n < 500 && !sawSuccess; ++n) {
    OpenStore s;
    ASSERT_TRUE(s.OpenWith(path, base));
    HostFaultReset();
    HostFaultArm(c.io, n, c.kind);
    const bool ok = RunOperation(s.handle, c.op);
    const bool fired = HostFaultFired();
    const uint32_t writesBefore =
        HostFaultCount(HostFaultOp::kWrite) - (c.io == HostFaultOp::kWrite ? 1 : 0);
    const uint16_t status = Store().statusWord;
    HostFaultReset();
    if (!fired) {
      EXPECT_TRUE(ok) << "N=" << n << " status " << status;
      sawSuccess = true;
    } else if (ok) {
      // Only a shortened seek to offset 0 can fire without effect (it cannot land lower).
      EXPECT_TRUE(c.io == HostFaultOp::kSeek && c.kind == HostFaultKind::kShort) << "N=" << n;
      EXPECT_EQ(status, PRF_OK);
    } else {
      EXPECT_FALSE(ok) << "N=" << n;
      EXPECT_EQ(status, expected) << "N=" << n;
    }
    Bytes after = s.FileBytes();
    if (fired && writesBefore == 0 && c.kind == HostFaultKind::kFail) {
      EXPECT_EQ(after, base) << "N=" << n << ": nothing was written, nothing may change";
    }
    // Whatever the fault left, the checker ends, and the file opens and walks.
    CheckReport report = CheckProfileBytes(after.data(), after.size());
    EXPECT_TRUE(report.readable);
    if (!fired) {
      EXPECT_TRUE(report.sound()) << report.problems[0].message;
    }
    ASSERT_TRUE(s.Reopen()) << "N=" << n;
    WalkEverything(s.handle);
    s.Close();
  }
  EXPECT_TRUE(sawSuccess) << "faults kept firing up to N=" << n;
  EXPECT_GT(n, 2u) << "the operation did no I/O of this kind";
}

std::vector<FaultCase> AllCases() {
  std::vector<FaultCase> cases;
  const struct {
    const char* name;
    Operation op;
  } ops[] = {{"WriteNewKey", Operation::kWriteNewKey},
             {"WriteLonger", Operation::kWriteLonger},
             {"DeleteKey", Operation::kDeleteKey},
             {"DeleteLastKey", Operation::kDeleteLastKey}};
  const struct {
    const char* name;
    HostFaultOp io;
  } ios[] = {
      {"Seek", HostFaultOp::kSeek}, {"Read", HostFaultOp::kRead}, {"Write", HostFaultOp::kWrite}};
  static std::vector<std::string> names;
  names.reserve(64);
  for (auto& o : ops) {
    for (auto& io : ios) {
      for (int kind = 0; kind < 2; ++kind) {
        for (int small = 0; small < 2; ++small) {
          // In a small file no read reaches the host; that pairing has nothing to test.
          if (io.io == HostFaultOp::kRead && small == 1) continue;
          names.push_back(std::string(o.name) + io.name + (kind ? "Short" : "Fail") +
                          (small ? "InImage" : "PastImage"));
          cases.push_back({names.back().c_str(), o.op, io.io,
                           kind ? HostFaultKind::kShort : HostFaultKind::kFail, small == 1});
        }
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultLoopTest, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<FaultCase>& i) { return i.param.name; });

}  // namespace
