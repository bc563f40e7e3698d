// The space allocator's decisions, case by case: each case is a file holding only a header
// and free descriptors, one AllocSpace or FreeSpace call, and the exact file it must leave
// (header, every descriptor, the file length) and the offset it must return.
#include "tests/store/store_fixture.h"

namespace profkit {

namespace {

struct Desc {
  uint32_t at;
  FreeDescriptor d;
};

struct Layout {
  uint32_t fileEnd;
  uint32_t freeBytes;
  uint32_t firstFree;
  std::vector<Desc> descs;
  uint32_t length;  // bytes of the file (allocation leaves it shorter than fileEnd)
};

Bytes Build(const Layout& l) {
  Bytes b(l.length, 0);
  ProfileHeader h;
  h.fileEnd = l.fileEnd;
  h.freeBytes = l.freeBytes;
  h.firstFree = l.firstFree;
  EncodeProfileHeader(h, b.data());
  for (const Desc& d : l.descs) EncodeFreeDescriptor(d.d, b.data() + d.at);
  return b;
}

enum class Op { kAlloc, kFree };

struct Case {
  const char* name;
  Layout before;
  Op op;
  uint32_t offset;  // FreeSpace only
  uint16_t size;
  uint32_t result;  // AllocSpace: offset returned
  Layout after;
};

constexpr FreeDescriptor kEmptyDesc{0, 0, 0, 1};

const Case kCases[] = {
    {"ReleaseAtEndShortensTwice",
     {100, 20, 20, {{20, {0, 60, 20, 0}}}, 100},
     Op::kFree,
     80,
     20,
     0,
     // 80..99 ends the file: fileEnd 80; the block 60..79 now ends the file too: fileEnd 60.
     {60, 0, 20, {{20, kEmptyDesc}}, 60}},
    {"ReleaseAtEndShortensOnce",
     {100, 10, 20, {{20, {0, 50, 10, 0}}}, 100},
     Op::kFree,
     80,
     20,
     0,
     {80, 10, 20, {{20, {0, 50, 10, 0}}}, 80}},
    {"ReleaseBetweenTwoNeighboursMergesAllThree",
     {100, 20, 20, {{20, {33, 40, 10, 0}}, {33, {0, 60, 10, 0}}}, 100},
     Op::kFree,
     50,
     10,
     0,
     {100, 30, 20, {{20, {33, 40, 30, 0}}, {33, kEmptyDesc}}, 100}},
    {"ReleaseIntoEmptyListAppendsDescriptor",
     {60, 0, 0, {}, 60},
     Op::kFree,
     20,
     10,
     0,
     {73, 10, 60, {{60, {0, 20, 10, 0}}}, 73}},
    {"ReleaseRightBehindDescriptorMovesIt",
     {100, 10, 50, {{50, {0, 63, 10, 0}}}, 100},
     Op::kFree,
     30,
     20,
     0,
     // D is rewritten at 30; its old 13 bytes at 50 join the block and keep their contents.
     {100, 30, 30, {{30, {0, 43, 30, 0}}, {50, {0, 63, 10, 0}}}, 100}},
    {"ReleaseBelowFirstBlockTakesEmptySlotBehindIt",
     {100, 10, 20, {{20, {33, 60, 10, 0}}, {33, {0, 0, 0, 1}}}, 100},
     Op::kFree,
     40,
     5,
     0,
     // The empty descriptor at 33 is unlinked (20's nextFree cleared) and reused in front.
     {100, 15, 33, {{20, {0, 60, 10, 0}}, {33, {20, 40, 5, 0}}}, 100}},
    {"InsertNeverReusesThePreviousDescriptor",
     {100, 10, 20, {{20, {33, 0, 0, 1}}, {33, {0, 60, 10, 0}}}, 100},
     Op::kFree,
     46,
     5,
     0,
     // The only empty descriptor is the one in front of D, which is excluded: new slot.
     {113, 15, 20, {{20, {100, 0, 0, 1}}, {33, {0, 60, 10, 0}}, {100, {33, 46, 5, 0}}}, 113}},
    {"ReleaseAboveAllAppendsReusingEmptySlot",
     {100, 10, 20, {{20, {33, 0, 0, 1}}, {33, {0, 50, 10, 0}}}, 100},
     Op::kFree,
     70,
     5,
     0,
     {100, 15, 33, {{20, {0, 70, 5, 0}}, {33, {20, 50, 10, 0}}}, 100}},
    {"ReleaseAboveAllAppendsNewSlot",
     {100, 10, 20, {{20, {0, 40, 10, 0}}}, 100},
     Op::kFree,
     70,
     5,
     0,
     {113, 15, 20, {{20, {100, 40, 10, 0}}, {100, {0, 70, 5, 0}}}, 113}},
    {"ReleaseOfOffsetZeroIsIgnored",
     {100, 10, 20, {{20, {0, 40, 10, 0}}}, 100},
     Op::kFree,
     0,
     5,
     0,
     {100, 10, 20, {{20, {0, 40, 10, 0}}}, 100}},
    {"ReleaseOfSizeZeroIsIgnored",
     {100, 10, 20, {{20, {0, 40, 10, 0}}}, 100},
     Op::kFree,
     60,
     0,
     0,
     {100, 10, 20, {{20, {0, 40, 10, 0}}}, 100}},
    {"RequestAboveFreeBytesGoesToEnd",
     {100, 10, 20, {{20, {0, 40, 10, 0}}}, 100},
     Op::kAlloc,
     0,
     11,
     100,
     {111, 10, 20, {{20, {0, 40, 10, 0}}}, 100}},
    {"EmptyListGoesToEnd", {100, 0, 0, {}, 100}, Op::kAlloc, 0, 4, 100, {104, 0, 0, {}, 100}},
    {"FirstFitCutsFromTheFront",
     {100, 30, 20, {{20, {33, 40, 5, 0}}, {33, {0, 60, 25, 0}}}, 100},
     Op::kAlloc,
     0,
     6,
     60,
     {100, 24, 20, {{20, {33, 40, 5, 0}}, {33, {0, 66, 19, 0}}}, 100}},
    {"ExactFitEmptiesTheDescriptor",
     {100, 10, 20, {{20, {0, 40, 10, 0}}}, 100},
     Op::kAlloc,
     0,
     10,
     40,
     {100, 0, 20, {{20, kEmptyDesc}}, 100}},
    {"ExactFitWithDescriptorInFrontWhenFirst",
     // 20 sits in front of 33..39; 27 free bytes, so a 20-byte request walks the list.
     {100, 27, 20, {{20, {46, 33, 7, 0}}, {46, {0, 80, 20, 0}}}, 100},
     Op::kAlloc,
     0,
     20,
     20,
     {100, 20, 46, {{20, {46, 33, 7, 0}}, {46, {0, 80, 20, 0}}}, 100}},
    {"ExactFitWithDescriptorInFrontAfterAnother",
     {100, 33, 20, {{20, {40, 34, 6, 0}}, {40, {60, 53, 7, 0}}, {60, {0, 80, 20, 0}}}, 100},
     Op::kAlloc,
     0,
     20,
     40,
     // 40 leaves with its block; 20 now links to 60.
     {100, 26, 20, {{20, {60, 34, 6, 0}}, {40, {60, 53, 7, 0}}, {60, {0, 80, 20, 0}}}, 100}},
    {"NoFitExtendsTheBlockThatEndsTheFile",
     {100, 20, 20, {{20, {33, 40, 10, 0}}, {33, {0, 90, 10, 0}}}, 100},
     Op::kAlloc,
     0,
     15,
     90,
     {105, 10, 20, {{20, {33, 40, 10, 0}}, {33, kEmptyDesc}}, 100}},
    {"NoFitAndNothingEndsTheFileGoesToEnd",
     {100, 20, 20, {{20, {33, 40, 10, 0}}, {33, {0, 70, 10, 0}}}, 100},
     Op::kAlloc,
     0,
     15,
     100,
     {115, 20, 20, {{20, {33, 40, 10, 0}}, {33, {0, 70, 10, 0}}}, 100}},
};

class AllocatorTest : public StoreTest, public testing::WithParamInterface<Case> {};

TEST_P(AllocatorTest, LeavesExactLayout) {
  const Case& c = GetParam();
  OpenStore s;
  ASSERT_TRUE(s.OpenWith(Path("alloc"), Build(c.before)));
  if (c.op == Op::kAlloc) {
    EXPECT_EQ(AllocSpace(s.handle, c.size), c.result);
  } else {
    EXPECT_TRUE(FreeSpace(s.handle, c.offset, c.size));
  }
  EXPECT_EQ(Store().statusWord, PRF_OK);
  EXPECT_EQ(ToHex(s.FileBytes()), ToHex(Build(c.after)));
  EXPECT_TRUE(s.ImageMatchesFile());
}

INSTANTIATE_TEST_SUITE_P(Cases, AllocatorTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return i.param.name; });

// A request above freeBytes must not walk the list: only the header is read.
TEST_F(StoreTest, RequestAboveFreeBytesReadsOnlyTheHeader) {
  OpenStore s;
  ASSERT_TRUE(s.OpenWith(Path("alloc"), Build({100, 10, 20, {{20, {0, 40, 10, 0}}}, 100})));
  Store().current = nullptr;  // every read goes to the file, so the seam counts them
  HostFaultReset();
  EXPECT_EQ(AllocSpace(s.handle, 11), 100u);
  EXPECT_EQ(HostFaultCount(HostFaultOp::kRead), 1u);
  HostFaultReset();
  EXPECT_EQ(AllocSpace(s.handle, 10), 40u);  // fits: header and one descriptor read
  EXPECT_EQ(HostFaultCount(HostFaultOp::kRead), 2u);
}

// freeBytes stays the sum of the free blocks through a run of releases and requests that
// exercises every path; the checker confirms the whole list after each step.
TEST_F(StoreTest, FreeBytesInvariantHoldsThroughMixedTraffic) {
  OpenStore s;
  ASSERT_TRUE(s.Open(Path("alloc")));
  struct Live {
    uint32_t at;
    uint16_t size;
    uint8_t fill;
  };
  std::vector<Live> live;
  uint32_t seed = 12345;
  auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
  for (int step = 0; step < 600; ++step) {
    if (live.empty() || next() % 3 != 0) {
      const uint16_t size = static_cast<uint16_t>(1 + (next() >> 8) % 40);
      Bytes fill(size, static_cast<uint8_t>(step));
      uint32_t at = AllocAndWrite(s.handle, fill.data(), size);
      ASSERT_NE(at, 0u);
      live.push_back({at, size, static_cast<uint8_t>(step)});
    } else {
      const size_t i = (next() >> 8) % live.size();
      ASSERT_TRUE(FreeSpace(s.handle, live[i].at, live[i].size));
      live.erase(live.begin() + static_cast<long>(i));
    }
    Bytes file = s.FileBytes();
    CheckReport r = CheckProfileBytes(file.data(), file.size());
    ASSERT_TRUE(r.sound()) << "step " << step << ": " << r.problems[0].message;
    // No descriptor or later block was placed over a live block, and no byte is lost: the
    // bytes owned by nothing (to the checker, which knows no records here) are exactly the
    // live blocks.
    uint64_t liveBytes = 0;
    for (const Live& b : live) {
      liveBytes += b.size;
      ASSERT_LE(b.at + b.size, file.size());
      for (uint32_t k = 0; k < b.size; ++k) ASSERT_EQ(file[b.at + k], b.fill) << "step " << step;
    }
    ASSERT_EQ(r.unownedBytes, liveBytes) << "step " << step;
  }
}

}  // namespace

}  // namespace profkit
