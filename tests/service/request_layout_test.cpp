// The request work area: the bytes each request needs, the separate value block, growth to
// exactly the need and never back, and what a failure to obtain memory leaves.
#include "profile/service/request_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "host/host_fault.h"
#include "service_fixture.h"

namespace profkit {

namespace {

// With its NUL each of these names takes 11 bytes, so two of them add 22 to every size worked out
// below.
const std::string kTen1 = "abcdefghij";  // 10 characters: ProfileNameLength 11
const std::string kTen2 = "klmnopqrst";
// These point into the constant strings above, which live as long as the program. They must stay
// below them, since objects in one source file are initialized in order of definition.
const char* const kApp = kTen1.c_str();
const char* const kKey = kTen2.c_str();
// 1023 characters and the NUL fill 1024 bytes exactly; one character more is the shortest name
// that is too long.
const std::string kLong1023(1023, 'n');
const std::string kLong1024(1024, 'n');
// Only its being non-null counts. The cases pair this single byte with lengths up to 70000, so the
// space functions work from the length and not from the bytes.
const uint8_t kSomeValue[1] = {0};

TEST(ProfileNameLengthTest, CountsTheNulAndStopsAt1024) {
  EXPECT_EQ(ProfileNameLength(nullptr), 0u);
  EXPECT_EQ(ProfileNameLength(""), 1u);
  EXPECT_EQ(ProfileNameLength("VX_INFO"), 8u);
  EXPECT_EQ(ProfileNameLength(kLong1023.c_str()), 1024u);
  // Both long names give 1024, so the length alone cannot tell a name that fits from one that does
  // not. RequestSpace carries nameTooLong for that.
  EXPECT_EQ(ProfileNameLength(kLong1024.c_str()), 1024u);
}

// The call is kept as a function, so the space is worked out inside the test that checks it.
// separateLength is 0 when the value travels in the work area.
struct SpaceCase {
  const char* name;
  std::function<RequestSpace()> space;
  uint32_t needed;
  bool separate;
  uint32_t separateLength;
  bool nameTooLong;
};

// A data query needs 62 bytes, names and buffer: 62 + 11 + 11 + 20000 = 20084. A size query or a
// write starts from 58, so two names make 80. A null name adds nothing. Once the total would pass
// 65520, the value leaves the sum and gets a block of its own.
const SpaceCase kSpaceCases[] = {
    {"query_20000_two_names", [] { return QueryDataSpace(kApp, kKey, 20000); }, 20084, false, 0,
     false},
    {"query_65500_separate", [] { return QueryDataSpace(kApp, kKey, 65500); }, 84, true, 65500,
     false},
    // The room left for the buffer is 65520 - 84 = 65436 bytes.
    {"query_at_limit", [] { return QueryDataSpace(kApp, kKey, 65436); }, 65520, false, 0, false},
    {"query_one_past_limit", [] { return QueryDataSpace(kApp, kKey, 65437); }, 84, true, 65437,
     false},
    // Only the low 16 bits of the buffer size count: 70000 acts as 4464.
    {"query_size_mod_65536", [] { return QueryDataSpace(kApp, kKey, 70000); }, 84 + 4464, false, 0,
     false},
    {"query_app_list", [] { return QueryDataSpace(nullptr, nullptr, 100); }, 162, false, 0, false},
    {"query_key_list", [] { return QueryDataSpace(kApp, nullptr, 0); }, 73, false, 0, false},
    {"size_two_names", [] { return QuerySizeSpace(kApp, kKey); }, 80, false, 0, false},
    {"size_no_names", [] { return QuerySizeSpace(nullptr, nullptr); }, 58, false, 0, false},
    {"write_value", [] { return WriteDataSpace(kApp, kKey, kSomeValue, 100); }, 180, false, 0,
     false},
    // Without a key name the value does not travel, whatever its length.
    {"write_no_key_small", [] { return WriteDataSpace(kApp, nullptr, kSomeValue, 100); }, 69, false,
     0, false},
    {"write_no_key_huge", [] { return WriteDataSpace(kApp, nullptr, kSomeValue, 70000); }, 69,
     false, 0, false},
    {"write_null_value", [] { return WriteDataSpace(kApp, kKey, nullptr, 30000); }, 80, false, 0,
     false},
    {"write_at_limit", [] { return WriteDataSpace(kApp, kKey, kSomeValue, 65440); }, 65520, false,
     0, false},
    {"write_one_past_limit", [] { return WriteDataSpace(kApp, kKey, kSomeValue, 65441); }, 80, true,
     65441, false},
    // The whole 32-bit length decides; the block holds its low 16 bits.
    {"write_65546_separate", [] { return WriteDataSpace(kApp, kKey, kSomeValue, 65546); }, 80, true,
     10, false},
    {"write_65536_empty_block", [] { return WriteDataSpace(kApp, kKey, kSomeValue, 65536); }, 80,
     true, 0, false},
    {"write_zero_length", [] { return WriteDataSpace(kApp, kKey, kSomeValue, 0); }, 80, false, 0,
     false},
    {"open_fixed", [] { return OpenProfileSpace("p.ini"); }, 1076, false, 0, false},
    {"open_name_1023", [] { return OpenProfileSpace(kLong1023.c_str()); }, 1076, false, 0, false},
    {"open_name_1024", [] { return OpenProfileSpace(kLong1024.c_str()); }, 1076, false, 0, true},
    {"close_fixed", [] { return CloseProfileSpace(); }, 42, false, 0, false},
    {"query_key_1023", [] { return QueryDataSpace(kApp, kLong1023.c_str(), 0); }, 62 + 11 + 1024,
     false, 0, false},
    {"write_key_1024", [] { return WriteDataSpace(kApp, kLong1024.c_str(), nullptr, 0); },
     58 + 11 + 1024, false, 0, true},
};

class SpaceTest : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(SpaceTest, BytesNeededAndSeparateBlock) {
  const SpaceCase& c = GetParam();
  RequestSpace s = c.space();
  EXPECT_EQ(s.needed, c.needed);
  EXPECT_EQ(s.separate, c.separate);
  EXPECT_EQ(s.separateLength, c.separateLength);
  EXPECT_EQ(s.nameTooLong, c.nameTooLong);
  // This holds for every case, also for values past the limit, because a separate value no longer
  // counts in needed.
  EXPECT_LE(s.needed, REQUEST_LIMIT);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Requests, SpaceTest, ::testing::ValuesIn(kSpaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the work area -------------------------------------------------------------------------

class WorkAreaTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // Taken after the base class has started the engine: the tests use the work area directly, so
    // they hold the lock that a request would hold.
    EnterProfileService(&lock_);
  }
  void TearDown() override {
    // The lock is released before the base class resets the service, and only if the test has not
    // done so already.
    if (Service().lockHeld) LeaveProfileService(&lock_);
    ServiceTest::TearDown();
  }
  static uint32_t AreaSize() {
    // The recorded size and the real size of the block must agree, so each look at the size checks
    // both.
    EXPECT_EQ(Service().workArea.size(), Service().workAreaSize);
    return Service().workAreaSize;
  }

  uint32_t lock_ = 0;
};

TEST_F(WorkAreaTest, StartsAt16284) {
  EXPECT_EQ(AreaSize(), 16284u);
}

TEST_F(WorkAreaTest, GrowsToExactlyTheNeedAndStays) {
  RequestFrame big;
  ASSERT_TRUE(BeginRequest(&big, RQ_QUERY_DATA, QueryDataSpace(kApp, kKey, 20000)));
  EXPECT_EQ(AreaSize(), 20084u);
  EndRequest(&big);

  RequestFrame small;
  ASSERT_TRUE(BeginRequest(&small, RQ_QUERY_SIZE, QuerySizeSpace(kApp, kKey)));
  EXPECT_EQ(AreaSize(), 20084u);
  EndRequest(&small);

  RequestFrame between;
  // 18000 needs 18084 bytes, more than the area had at the start but less than the 20084 it has
  // now. It is therefore neither grown nor cut to size.
  ASSERT_TRUE(BeginRequest(&between, RQ_QUERY_DATA, QueryDataSpace(kApp, kKey, 18000)));
  EXPECT_EQ(AreaSize(), 20084u);
  EndRequest(&between);
  EXPECT_TRUE(Hooked().empty());
}

TEST_F(WorkAreaTest, LargeBufferTravelsInItsOwnBlock) {
  RequestFrame f;
  ASSERT_TRUE(BeginRequest(&f, RQ_QUERY_DATA, QueryDataSpace(kApp, kKey, 65500)));
  EXPECT_EQ(AreaSize(), 16284u);  // 84 bytes needed: no growth
  EXPECT_EQ(f.separate.size(), 65500u);
  PlaceName(&f, kApp);
  PlaceName(&f, kKey);
  // The value's place is the start of the separate block. Its 65500 bytes leave used untouched,
  // which ends at 84: 52 before the data, 22 for names and 10 for cells.
  EXPECT_EQ(PlaceValue(&f, 65500), f.separate.data());
  PlaceCell32(&f, 65500);
  PlaceCell16(&f);
  PlaceCell32(&f, 0);
  EXPECT_EQ(f.used, 84u);
  EndRequest(&f);
  EXPECT_TRUE(f.separate.empty());
  // A vector that is merely cleared keeps its memory. Capacity 0 shows that the block itself was
  // given back.
  EXPECT_EQ(f.separate.capacity(), 0u);
  EXPECT_TRUE(Hooked().empty());
}

TEST_F(WorkAreaTest, EmptySeparateValueIsStillAValue) {
  RequestFrame f;
  // The low 16 bits of 65536 are 0, so the value has a separate block without a single byte in it.
  ASSERT_TRUE(BeginRequest(&f, RQ_WRITE_DATA, WriteDataSpace(kApp, kKey, kSomeValue, 65536)));
  PlaceName(&f, kApp);
  PlaceName(&f, kKey);
  EXPECT_NE(PlaceValue(&f, 0), nullptr);  // a null value would mean "delete the key"
  EndRequest(&f);
}

TEST_F(WorkAreaTest, GrowthFailureSendsNothingAndKeepsTheArea) {
  int calls = 0;
  // The handler is a lambda without captures, so it reaches the counter through a static pointer,
  // set again on each run.
  static int* seen;
  seen = &calls;
  ProfileHandler old = SetProfileHandler(RQ_QUERY_DATA, [](Engine&, void*) { ++*seen; });
  // The area must grow from 16284 to 20084 bytes, and that growth is the first allocation to come.
  HostFaultArm(HostFaultOp::kAllocate, 1, HostFaultKind::kFail);
  RequestFrame f;
  EXPECT_FALSE(BeginRequest(&f, RQ_QUERY_DATA, QueryDataSpace(kApp, kKey, 20000)));
  EXPECT_EQ(Hooked(), (std::vector<ErrorHookCall>{{PRF_SEVERITY_ERROR, PRF_NO_MEMORY, 0}}));
  EXPECT_EQ(AreaSize(), 16284u);
  QueryDataArgs args;
  // No cell was placed in the work area, so the error cell handed to SendRequest lies on these
  // four local bytes.
  uint8_t error[4] = {};
  // A frame that did not begin is turned away by SendRequest itself, so the handler's count stays
  // 0.
  EXPECT_FALSE(SendRequest(&f, &args, Cell32{error}));
  EXPECT_EQ(calls, 0);
  // Ending a frame that never began is allowed and announces nothing: the hook still holds the one
  // call from BeginRequest.
  EndRequest(&f);
  EXPECT_EQ(Hooked().size(), 1u);

  // Once memory is there again the same request goes through and grows the area.
  HostFaultReset();
  ASSERT_TRUE(BeginRequest(&f, RQ_QUERY_DATA, QueryDataSpace(kApp, kKey, 20000)));
  EXPECT_EQ(AreaSize(), 20084u);
  args.errorCell = PlaceCell32(&f, 0);
  EXPECT_TRUE(SendRequest(&f, &args, args.errorCell));
  EXPECT_EQ(calls, 1);
  EndRequest(&f);
  // The test puts the earlier handler back itself, since its own one replaced the entry for the
  // request code.
  SetProfileHandler(RQ_QUERY_DATA, old);
}

TEST_F(WorkAreaTest, SeparateBlockFailureSendsNothing) {
  HostFaultArm(
      HostFaultOp::kAllocate, 1,
      HostFaultKind::kFail);  // the area needs no growth: the first allocation is the block
  RequestFrame f;
  // Only 80 bytes are needed in the area, but 80 + 65500 passes 65520, so the value asks for its
  // own block and that allocation fails.
  EXPECT_FALSE(BeginRequest(&f, RQ_WRITE_DATA, WriteDataSpace(kApp, kKey, kSomeValue, 65500)));
  EXPECT_EQ(Hooked(), (std::vector<ErrorHookCall>{{PRF_SEVERITY_ERROR, PRF_NO_MEMORY, 0}}));
  EXPECT_FALSE(f.begun);
  EXPECT_TRUE(f.separate.empty());
  EXPECT_EQ(AreaSize(), 16284u);
}

TEST_F(WorkAreaTest, FailedGiveBackReachesTheHookOnly) {
  HostFaultArm(HostFaultOp::kAllocate, 2,
               HostFaultKind::kFail);  // 1: obtain the block, 2: give it back
  RequestFrame f;
  ASSERT_TRUE(BeginRequest(&f, RQ_QUERY_DATA, QueryDataSpace(kApp, kKey, 65500)));
  EndRequest(&f);
  EXPECT_EQ(Hooked(), (std::vector<ErrorHookCall>{{PRF_SEVERITY_ERROR, PRF_FREE_FAILED, 0}}));
  // The failure to give the block back does not keep the frame open: it ends empty and not begun,
  // as after a normal end.
  EXPECT_TRUE(f.separate.empty());
  EXPECT_FALSE(f.begun);
}

TEST_F(WorkAreaTest, OverlongNameIsRefusedBeforeAnythingIsObtained) {
  HostFaultArm(HostFaultOp::kAllocate, 1, HostFaultKind::kFail,
               /*persistent=*/true);  // any allocation would fail loudly
  RequestFrame f;
  EXPECT_FALSE(
      BeginRequest(&f, RQ_WRITE_DATA, WriteDataSpace(kApp, kLong1024.c_str(), kSomeValue, 65500)));
  // The 65500-byte value would need a block, and with every allocation failing that would report
  // PRF_NO_MEMORY. PRF_INVALID_PARAMETER alone shows that the name is checked first.
  EXPECT_EQ(Hooked(), (std::vector<ErrorHookCall>{{PRF_SEVERITY_ERROR, PRF_INVALID_PARAMETER, 0}}));
  EXPECT_FALSE(f.begun);
}

// --- a request laid out and sent -------------------------------------------------------------

struct Seen {
  const QueryDataArgs* args = nullptr;
  std::string app, key;
  uint32_t lengthIn = 0;
  int calls = 0;
};
Seen gSeen;

// A stand-in query handler: records what it was given, answers through the cells.
void FakeQueryHandler(Engine& /*engine*/, void* block) {
  // The cast is right only for RQ_QUERY_DATA, whose argument block is a QueryDataArgs; the fake
  // must be installed under that code alone.
  auto* args = static_cast<QueryDataArgs*>(block);
  gSeen.args = args;
  gSeen.app = args->appName;
  gSeen.key = args->keyName;
  gSeen.lengthIn = args->lengthCell.Get();
  ++gSeen.calls;
  // Five characters and the NUL. The buffer must hold at least 6 bytes; the test below gives it
  // 20.
  std::memcpy(args->buffer, "value", 6);
  args->lengthCell.Set(6);
  args->resultCell.Set(1);
  // The high half, 4, reaches the hook as the severity and the low half, 0x110F, as the code.
  args->errorCell.Set(0x0004110F);  // as a program-list handler would
}

TEST_F(WorkAreaTest, LayoutFollowsTheEngineOffsets) {
  // The record outlives a test, so it is emptied before the count and the names are relied on.
  gSeen = Seen{};
  ProfileHandler old = SetProfileHandler(RQ_QUERY_DATA, FakeQueryHandler);
  RequestSpace space = QueryDataSpace(kApp, kKey, 20);
  ASSERT_EQ(space.needed, 62u + 11 + 11 + 20);
  RequestFrame f;
  ASSERT_TRUE(BeginRequest(&f, RQ_QUERY_DATA, space));
  const uint8_t* area = Service().workArea.data();
  QueryDataArgs args;
  args.profile = 1;
  // Each Place call takes the next free bytes, so the order of the calls is the layout: names at
  // 52 and 63, buffer at 74, cells at 94, 98 and 100, end at 104.
  args.appName = PlaceName(&f, kApp);
  args.keyName = PlaceName(&f, kKey);
  args.buffer = PlaceValue(&f, 20);
  args.lengthCell = PlaceCell32(&f, 20);
  args.resultCell = PlaceCell16(&f);
  args.errorCell = PlaceCell32(&f, 0);
  EXPECT_EQ(f.used, space.needed);

  // Header (24) and argument block (28) first, then the data in order.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(args.appName), area + 52);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(args.keyName), area + 63);
  EXPECT_EQ(args.buffer, area + 74);
  EXPECT_EQ(args.lengthCell.at, area + 94);
  EXPECT_EQ(args.resultCell.at, area + 98);
  EXPECT_EQ(args.errorCell.at, area + 100);
  // The 22 bytes take in both NULs, so the names lie side by side with no padding between them.
  EXPECT_EQ(std::memcmp(area + 52, "abcdefghij\0klmnopqrst\0", 22), 0);
  EXPECT_EQ(std::memcmp(area + 94, "\x14\0\0\0", 4), 0);  // 20, little-endian

  ASSERT_TRUE(SendRequest(&f, &args, args.errorCell));
  EXPECT_EQ(gSeen.calls, 1);
  // The handler gets the address of this very block and not a copy, so its answers through the
  // cells are visible here after the send.
  EXPECT_EQ(gSeen.args, &args);
  EXPECT_EQ(gSeen.app, kTen1);
  EXPECT_EQ(gSeen.key, kTen2);
  EXPECT_EQ(gSeen.lengthIn, 20u);
  EXPECT_EQ(f.request.code, RQ_QUERY_DATA);
  EXPECT_EQ(f.request.argBlockSize, 28u);
  EXPECT_EQ(args.lengthCell.Get(), 6u);
  EXPECT_EQ(args.resultCell.Get(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(args.buffer)), "value");
  // The non-zero error cell is passed on after the dispatch.
  EXPECT_EQ(Hooked(), (std::vector<ErrorHookCall>{{4, 0x110F, ERROR_CELL_WORD}}));
  EndRequest(&f);
  SetProfileHandler(RQ_QUERY_DATA, old);
}

TEST_F(WorkAreaTest, OpenRequestGivesTheNameItsFixedArea) {
  RequestFrame f;
  ASSERT_TRUE(BeginRequest(&f, RQ_OPEN_PROFILE, OpenProfileSpace("p.ini")));
  const uint8_t* area = Service().workArea.data();
  // Leftovers of an earlier request must not show after the name.
  std::memset(Service().workArea.data() + 40, 'x', 1024);
  OpenProfileArgs args;
  args.fileName = PlaceNameArea(&f, "p.ini", OPEN_NAME_AREA);
  args.handleCell = PlaceCell32(&f, 0);
  args.errorCell = PlaceCell32(&f, 0);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(args.fileName), area + 40);
  // The cell follows the whole 1024-byte area and not the 6 bytes that "p.ini" takes, so its place
  // does not depend on the name.
  EXPECT_EQ(args.handleCell.at, area + 40 + 1024);
  EXPECT_EQ(std::string(args.fileName), "p.ini");
  // The last byte of the area was an 'x' before, so a zero here shows that the clearing reaches to
  // its end.
  EXPECT_EQ(area[40 + 1023], 0);
  EXPECT_LE(f.used, 1076u);
  EndRequest(&f);
}

TEST(CellTest, LittleEndianAtAnyOffset) {
  uint8_t bytes[7] = {};
  // The odd offsets 1 and 5 leave both cells unaligned. The first fills bytes 1 to 4, the second 5
  // and 6, and byte 0 must stay 0.
  Cell32 c32{bytes + 1};
  c32.Set(0x11223344);
  Cell16 c16{bytes + 5};
  c16.Set(0xA1B2);
  const uint8_t want[7] = {0, 0x44, 0x33, 0x22, 0x11, 0xB2, 0xA1};
  EXPECT_EQ(std::memcmp(bytes, want, 7), 0);
  EXPECT_EQ(c32.Get(), 0x11223344u);
  EXPECT_EQ(c16.Get(), 0xA1B2u);
}

}  // namespace

}  // namespace profkit
