// The chain walker of a classic image: which records it hands over, in which order, and
// where and why it stops. A chain is laid out as records of 20 bytes at 20, 40, 60, ...
// (record i at 20 + 20 i), each holding its link to the next in its first four bytes; the
// expected walk of any chain is worked out beside it by a plain walk that remembers every
// record it passed, so the walker's constant-memory loop defence must agree with it exactly:
// the same records, and a loop named at the link that first leads back.
#include "format/classic_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "format/le_bytes.h"

namespace profkit {

namespace {

constexpr uint32_t kSize = 20;

uint32_t Rec(uint32_t i) {
  return PROFILE_HEADER_SIZE + kSize * i;
}

// An image of count records; links[i] is the link stored in record i.
std::vector<uint8_t> Image(const std::vector<uint32_t>& links) {
  std::vector<uint8_t> bytes(Rec(static_cast<uint32_t>(links.size())), 0);
  for (uint32_t i = 0; i < links.size(); ++i) PutU32(bytes.data() + Rec(i), links[i]);
  return bytes;
}

struct Walked {
  std::vector<uint32_t> records;
  ChainStop stop;
};

// The walk of the chain from first (stored at offset 4) through the walker; the visitor
// stops at stopAt, the fetch fails at failAt (0: never).
Walked Walk(const std::vector<uint8_t>& bytes, uint32_t first, uint32_t stopAt = 0,
            uint32_t failAt = 0) {
  ClassicImage image;
  image.limit = bytes.size();
  image.fetch = [&](uint32_t offset, uint32_t) -> const uint8_t* {
    return offset == failAt ? nullptr : bytes.data() + offset;
  };
  Walked w;
  w.stop = WalkClassicChain(image, first, 4, kSize,
                            [&](uint32_t at, uint32_t linkField, const uint8_t* record) {
                              EXPECT_EQ(record, bytes.data() + at);
                              EXPECT_EQ(linkField, w.records.empty() ? 4u : w.records.back());
                              w.records.push_back(at);
                              return at != stopAt;
                            });
  return w;
}

// The same walk done the plain way, remembering every record passed.
Walked Reference(const std::vector<uint8_t>& bytes, uint32_t first) {
  Walked w;
  std::set<uint32_t> passed;
  uint32_t linkField = 4;
  for (uint32_t link = first; link != 0;) {
    if (passed.count(link) != 0) {
      w.stop = {ChainEnd::kLoop, link, linkField};
      return w;
    }
    if (link < PROFILE_HEADER_SIZE || uint64_t{link} + kSize > bytes.size()) {
      w.stop = {ChainEnd::kOutside, link, linkField};
      return w;
    }
    passed.insert(link);
    w.records.push_back(link);
    linkField = link;
    link = GetU32(bytes.data() + link);
  }
  w.stop = {ChainEnd::kEnd, 0, linkField};
  return w;
}

void ExpectSameWalk(const Walked& want, const Walked& got, const std::string& what) {
  EXPECT_EQ(want.records, got.records) << what;
  EXPECT_EQ(want.stop.end, got.stop.end) << what;
  EXPECT_EQ(want.stop.link, got.stop.link) << what;
  EXPECT_EQ(want.stop.linkField, got.stop.linkField) << what;
}

TEST(ClassicWalk, HandsOverEachRecordOnceAndStopsWhereItMust) {
  const uint32_t r0 = Rec(0), r1 = Rec(1), r2 = Rec(2), r3 = Rec(3), r6 = Rec(6);
  struct Case {
    const char* what;
    std::vector<uint32_t> links;
    uint32_t first;
    std::vector<uint32_t> records;
    ChainStop stop;
  } cases[] = {
      {"no chain", {0}, 0, {}, {ChainEnd::kEnd, 0, 4}},
      {"three records", {r1, r2, 0}, r0, {r0, r1, r2}, {ChainEnd::kEnd, 0, r2}},
      {"a record linked to itself", {r0}, r0, {r0}, {ChainEnd::kLoop, r0, r0}},
      {"back to the first", {r1, r2, r3, r0}, r0, {r0, r1, r2, r3}, {ChainEnd::kLoop, r0, r3}},
      // Three records before a loop of four: the loop is named at its first record, where a
      // guard that only notices the loop would be somewhere inside it.
      {"a tail, then a loop",
       {r1, r2, r3, Rec(4), Rec(5), r6, r3},
       r0,
       {r0, r1, r2, r3, Rec(4), Rec(5), r6},
       {ChainEnd::kLoop, r3, r6}},
      {"first link into the header", {0}, 8, {}, {ChainEnd::kOutside, 8, 4}},
      {"a link into the header", {8}, r0, {r0}, {ChainEnd::kOutside, 8, r0}},
      {"a record across the end", {r1 + 5, 0}, r0, {r0}, {ChainEnd::kOutside, r1 + 5, r0}},
      {"a link past the end", {0xFFFFFFF0u}, r0, {r0}, {ChainEnd::kOutside, 0xFFFFFFF0u, r0}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = Image(c.links);
    Walked want{c.records, c.stop};
    ExpectSameWalk(want, Walk(bytes, c.first), c.what);
    ExpectSameWalk(want, Reference(bytes, c.first), std::string("reference: ") + c.what);
  }
}

TEST(ClassicWalk, TheVisitorAndTheFetchCanEndTheWalk) {
  const std::vector<uint8_t> bytes = Image({Rec(1), Rec(2), Rec(0)});
  Walked stopped = Walk(bytes, Rec(0), Rec(1));
  EXPECT_EQ(stopped.records, (std::vector<uint32_t>{Rec(0), Rec(1)}));
  EXPECT_EQ(stopped.stop.end, ChainEnd::kStopped);
  EXPECT_EQ(stopped.stop.link, Rec(1));
  EXPECT_EQ(stopped.stop.linkField, Rec(0));
  // A record that cannot be fetched is never handed over, loop or not.
  Walked unreadable = Walk(bytes, Rec(0), 0, Rec(2));
  EXPECT_EQ(unreadable.records, (std::vector<uint32_t>{Rec(0), Rec(1)}));
  EXPECT_EQ(unreadable.stop.end, ChainEnd::kUnreadable);
  EXPECT_EQ(unreadable.stop.link, Rec(2));
  EXPECT_EQ(unreadable.stop.linkField, Rec(1));
}

TEST(ClassicWalk, InMemoryBytesAndTheLimitAreHonoured) {
  // Four records, the limit below the last: a link to it lies outside.
  const std::vector<uint8_t> bytes = Image({Rec(1), Rec(2), Rec(3), 0});
  ClassicImage image;
  image.bytes = bytes.data();
  image.limit = Rec(3) + kSize - 1;
  std::vector<uint32_t> records;
  const ChainStop stop =
      WalkClassicChain(image, Rec(0), 4, kSize, [&](uint32_t at, uint32_t, const uint8_t*) {
        records.push_back(at);
        return true;
      });
  EXPECT_EQ(records, (std::vector<uint32_t>{Rec(0), Rec(1), Rec(2)}));
  EXPECT_EQ(stop.end, ChainEnd::kOutside);
  EXPECT_EQ(stop.link, Rec(3));
}

// Random chains of every shape: tails and loops of all lengths up to a few thousand
// records, links to 0, into the header, past the end and onto unaligned offsets.
TEST(ClassicWalk, AgreesWithAWalkThatRemembersEveryRecord) {
  std::mt19937 random(16);
  for (int round = 0; round < 3000; ++round) {
    const uint32_t count = 1 + random() % (round % 10 == 0 ? 4000 : 60);
    std::vector<uint32_t> links(count);
    // Mostly a path through a shuffled order, so that long tails and long loops occur.
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    for (uint32_t i = 0; i + 1 < count; ++i) links[order[i]] = Rec(order[i + 1]);
    const uint32_t end = random() % 6;
    links[order[count - 1]] = end == 0   ? 0
                              : end == 1 ? 4
                              : end == 2 ? Rec(count) + 7
                              : end == 3 ? Rec(order[random() % count]) + 1
                                         : Rec(order[random() % count]);
    for (uint32_t e = random() % 3; e > 0; --e) links[random() % count] = Rec(random() % count);
    const std::vector<uint8_t> bytes = Image(links);
    const uint32_t first = Rec(order[0]);
    ExpectSameWalk(Reference(bytes, first), Walk(bytes, first), "round " + std::to_string(round));
    if (HasFailure()) break;
  }
}

}  // namespace

}  // namespace profkit
