// The chain index against no index: random sequences of sets, key and application deletes,
// units taken back and units whose commit fails (a write or sync failing through the host
// seam) run on two stores, one indexed and one that always walks its chains; after every
// step both files hold the same bytes and every lookup gives the same answer. Then the
// index's own rules, each where a wrong index would give a wrong answer that no check of
// a hit could catch: a miss. A delete taken back must be found again; a file changed
// between a close and a reopen of the same image must be read anew.
#include <random>

#include "profile/store/chain_lookup.h"
#include "tests/store/store_fixture.h"

namespace profkit {

namespace {

class IndexModelTest : public StoreTest {
 protected:
  // Names that collide often, the empty name, and the two longest a lookup can tell apart
  // from the first that never matches (1024 characters match, 1025 never).
  std::vector<std::string> apps{
      "A0", "A1", "A2", "A3", "", std::string(1024, 'a'), std::string(1025, 'a')};
  std::vector<std::string> keys{"k0",
                                "k1",
                                "k2",
                                "k3",
                                "k4",
                                "k5",
                                "k6",
                                "k7",
                                "",
                                std::string(1024, 'k'),
                                std::string(1025, 'k')};

  void Use(OpenStore& s) { Store().current = &s.image; }

  // Every answer a lookup gives, as text, for each name of the pools.
  std::string Answers(OpenStore& s) {
    Use(s);
    std::string out;
    for (const std::string& app : apps) {
      AppRecord a;
      uint32_t at = 0;
      const bool found = FindApp(s.handle, app.c_str(), &a, &at);
      out += "app " + std::to_string(found) + " " + std::to_string(at) + " " +
             std::to_string(Store().statusWord) + " " + std::to_string(a.firstKey) + "\n";
      for (const std::string& key : keys) {
        KeyRecord k;
        uint32_t kat = 0;
        const bool hit = FindKey(s.handle, app.c_str(), key.c_str(), &k, &kat);
        out += " key " + std::to_string(hit) + " " + std::to_string(kat) + " " +
               std::to_string(Store().statusWord) + " " +
               ReadText(s.handle, app.c_str(), key.c_str()) + "\n";
      }
    }
    return out;
  }

  // One random step on s, the same for both stores (the generator is copied); the result
  // and status word as text.
  std::string Step(OpenStore& s, std::mt19937 rng) {
    Use(s);
    const std::string& app = apps[rng() % apps.size()];
    const std::string& key = keys[rng() % keys.size()];
    const std::string value(rng() % 48, static_cast<char>('a' + rng() % 26));
    const uint32_t what = rng() % 20;
    const auto set = [&](const std::string& a, const std::string& k) {
      return WriteText(s.handle, a.c_str(), k.c_str(), value);
    };
    bool ok = false;
    HostFaultReset();
    if (what < 10) {
      ok = set(app, key);
    } else if (what < 13) {
      ok = DeleteKey(s.handle, app.c_str(), key.c_str());
    } else if (what < 14) {
      ok = DeleteApp(s.handle, app.c_str());
    } else if (what < 17) {
      // A unit whose commit fails at one of its writes or syncs: taken back whole.
      HostFaultArm(what == 16 ? HostFaultOp::kFlush : HostFaultOp::kWrite, 1 + rng() % 3,
                   HostFaultKind::kFail);
      ok = what == 15   ? DeleteKey(s.handle, app.c_str(), key.c_str())
           : what == 14 ? DeleteApp(s.handle, app.c_str())
                        : set(app, key);
    } else {
      // An outer unit of several changes, kept or taken back.
      const StoreUnitMark mark = BeginStoreUnit();
      set(app, key);
      DeleteKey(s.handle, apps[rng() % apps.size()].c_str(), keys[rng() % keys.size()].c_str());
      set(apps[rng() % apps.size()], key);
      ok = EndStoreUnit(mark, what == 17);
    }
    const std::string result = std::to_string(ok) + " " + std::to_string(Store().statusWord) +
                               " fired " + std::to_string(HostFaultFired());
    HostFaultReset();
    return result;
  }
};

TEST_F(IndexModelTest, IndexedAndUnindexedStoresAgree) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    OpenStore indexed, walked;
    ASSERT_TRUE(indexed.Open(Path("indexed")));
    ASSERT_TRUE(walked.Open(Path("walked")));
    TurnOffChainIndex(walked.image);
    std::mt19937 rng(seed);
    for (int step = 0; step < 300; ++step) {
      const std::mt19937 now = rng;
      rng.discard(16);
      ASSERT_EQ(Step(indexed, now), Step(walked, now)) << "seed " << seed << " step " << step;
      ASSERT_EQ(indexed.FileBytes(), walked.FileBytes()) << "seed " << seed << " step " << step;
      if (step % 10 == 9) {
        ASSERT_EQ(Answers(indexed), Answers(walked)) << "seed " << seed << " step " << step;
      }
      if (step % 100 == 99) {
        // A reload in the same process: the indexed image starts over.
        ASSERT_TRUE(indexed.Reopen());
        ASSERT_TRUE(walked.Reopen());
        TurnOffChainIndex(walked.image);
      }
    }
    EXPECT_EQ(Answers(indexed), Answers(walked)) << "seed " << seed;
  }
}

// A change taken back must be forgotten by the index: the key or application deleted by the
// failed unit is there again, and a lookup that only consulted a mended index would miss it.
TEST_F(IndexModelTest, ChangesTakenBackAreFoundAgain) {
  struct Case {
    const char* what;
    bool commitFails;  // the unit's commit fails at its first write; else taken back
    bool wholeApp;     // DeleteApp of A, else DeleteKey of A/a2
  };
  const Case cases[] = {{"failed key delete", true, false},
                        {"failed application delete", true, true},
                        {"key delete taken back", false, false},
                        {"application delete taken back", false, true}};
  for (const Case& c : cases) {
    OpenStore s;
    ASSERT_TRUE(s.Open(Path("takenback")));
    ASSERT_TRUE(WriteText(s.handle, "A", "a1", "one"));
    ASSERT_TRUE(WriteText(s.handle, "A", "a2", "two"));
    ASSERT_TRUE(WriteText(s.handle, "B", "b1", "three"));
    ASSERT_EQ(ReadText(s.handle, "A", "a2"), "two");  // the index holds A's keys now
    const Bytes before = s.FileBytes();
    if (c.commitFails) {
      HostFaultArm(HostFaultOp::kWrite, 1, HostFaultKind::kFail);
      EXPECT_FALSE(c.wholeApp ? DeleteApp(s.handle, "A") : DeleteKey(s.handle, "A", "a2"))
          << c.what;
      HostFaultReset();
    } else {
      const StoreUnitMark mark = BeginStoreUnit();
      EXPECT_TRUE(c.wholeApp ? DeleteApp(s.handle, "A") : DeleteKey(s.handle, "A", "a2")) << c.what;
      EndStoreUnit(mark, false);
    }
    EXPECT_EQ(s.FileBytes(), before) << c.what;
    AppRecord app;
    uint32_t at = 0;
    EXPECT_TRUE(FindApp(s.handle, "A", &app, &at)) << c.what;
    EXPECT_EQ(ReadText(s.handle, "A", "a1"), "one") << c.what;
    EXPECT_EQ(ReadText(s.handle, "A", "a2"), "two") << c.what;
    // Appending after the restored chain writes what a store without an index writes.
    ASSERT_TRUE(WriteText(s.handle, "A", "a3", "four"));
    ASSERT_TRUE(WriteText(s.handle, "C", "c1", "five"));
    OpenStore walked;
    ASSERT_TRUE(walked.OpenWith(Path("takenback_walked"), before));
    TurnOffChainIndex(walked.image);
    ASSERT_TRUE(WriteText(walked.handle, "A", "a3", "four"));
    ASSERT_TRUE(WriteText(walked.handle, "C", "c1", "five"));
    EXPECT_EQ(s.FileBytes(), walked.FileBytes()) << c.what;
  }
}

// Close and reopen of the same image in one process, with the file changed in between: what
// was indexed for the old bytes answers nothing for the new.
TEST_F(IndexModelTest, ReopenedImageIsIndexedAnew) {
  const std::string path = Path("reopen");
  Bytes other;
  {
    OpenStore o;
    ASSERT_TRUE(o.Open(Path("reopen_other")));
    ASSERT_TRUE(WriteText(o.handle, "B", "b1", "x"));
    ASSERT_TRUE(WriteText(o.handle, "C", "c1", "y"));
    ASSERT_TRUE(WriteText(o.handle, "A", "a1", "z"));
    other = o.FileBytes();
  }
  OpenStore s;
  ASSERT_TRUE(s.Open(path));
  ASSERT_TRUE(WriteText(s.handle, "A", "a1", "one"));
  ASSERT_TRUE(WriteText(s.handle, "B", "b1", "two"));
  EXPECT_EQ(ReadText(s.handle, "B", "b1"), "two");
  EXPECT_EQ(ReadText(s.handle, "C", "c1"), "<missing>");  // a miss the index answered
  s.Close();
  WriteFileBytes(path, other);
  ASSERT_TRUE(s.Open(path));
  EXPECT_EQ(ReadText(s.handle, "C", "c1"), "y");
  EXPECT_EQ(ReadText(s.handle, "A", "a1"), "z");
  EXPECT_EQ(ReadText(s.handle, "B", "b1"), "x");
}

}  // namespace

}  // namespace profkit
