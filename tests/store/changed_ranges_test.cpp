// The ranges a unit writes: the journal holds the original bytes of exactly the changed
// ranges, merged where they touch or overlap, in file order; the file gets one positioned
// write per group of changed ranges less than 256 bytes apart. Checked against a plain
// sort-and-merge of the writes the test made, for writes in file order, in reverse, and
// scattered (where the merge has to join ranges on both sides of a new one).
#include <random>

#include "host/host_journal.h"
#include "tests/store/store_fixture.h"

namespace profkit {

namespace {

using Range = std::pair<uint32_t, uint32_t>;

std::vector<Range> SortAndMerge(std::vector<Range> ranges, uint32_t gap) {
  std::sort(ranges.begin(), ranges.end());
  std::vector<Range> out;
  for (const Range& r : ranges) {
    if (!out.empty() && r.first <= out.back().second + gap) {
      out.back().second = std::max(out.back().second, r.second);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

class ChangedRangesTest : public StoreTest {};

TEST_F(ChangedRangesTest, JournalAndWritesCoverTheMergedRanges) {
  constexpr uint32_t kSize = 64 * 1024;
  enum class Order { kAscending, kDescending, kScattered };
  for (Order order : {Order::kAscending, Order::kDescending, Order::kScattered}) {
    SCOPED_TRACE(static_cast<int>(order));
    Bytes file(kSize, 0);
    for (uint32_t i = 20; i < kSize; ++i) file[i] = static_cast<uint8_t>(i * 7);
    const uint8_t header[20] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 1, 0};  // fileEnd 64K
    std::copy(header, header + 20, file.begin());
    OpenStore s;
    ASSERT_TRUE(s.OpenWith(Path("ranges"), file));

    std::mt19937 rng(11);
    std::vector<Range> writes;
    for (int i = 0; i < 400; ++i) {
      const uint32_t length = 1 + rng() % 40;
      uint32_t offset = 20 + rng() % (kSize - 20 - length);
      if (order != Order::kScattered) offset = 20 + static_cast<uint32_t>(i) * 150 + rng() % 60;
      writes.emplace_back(offset, offset + length);
    }
    if (order == Order::kDescending) std::reverse(writes.begin(), writes.end());

    Bytes journal;
    HostFaultReset();
    HostFaultSetPause([&](HostFaultOp op, uint32_t count) {
      // The second write is the first of the file's: the journal is written and synced.
      if (op == HostFaultOp::kWrite && count == 2) journal = ReadWholeFile(s.image.journalPath);
    });
    const StoreUnitMark mark = BeginStoreUnit();
    for (const Range& w : writes) {
      const Bytes bytes(w.second - w.first, static_cast<uint8_t>(rng()));
      ASSERT_TRUE(StoreWrite(s.handle, w.first, bytes.data(), static_cast<uint16_t>(bytes.size())));
    }
    const uint32_t writesBefore = HostFaultCount(HostFaultOp::kWrite);
    ASSERT_TRUE(EndStoreUnit(mark, true));
    const uint32_t fileWrites = HostFaultCount(HostFaultOp::kWrite) - writesBefore;
    HostFaultReset();

    const std::vector<Range> want = SortAndMerge(writes, 0);
    const JournalContents got = DecodeJournal(journal, s.image.device, s.image.inode);
    ASSERT_EQ(got.state, JournalState::kValid);
    ASSERT_EQ(got.ranges.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got.ranges[i].offset, want[i].first) << i;
      ASSERT_EQ(got.ranges[i].length, want[i].second - want[i].first) << i;
      EXPECT_TRUE(std::equal(file.begin() + want[i].first, file.begin() + want[i].second,
                             got.raw.begin() + static_cast<ptrdiff_t>(got.ranges[i].at)))
          << i;
    }
    // The journal, one write per group of ranges under 256 bytes apart, the invalidation.
    EXPECT_EQ(fileWrites, SortAndMerge(writes, 256).size() + 2);
    EXPECT_TRUE(s.ImageMatchesFile());
  }
}

}  // namespace

}  // namespace profkit
