// The dispatcher: which handler a code reaches, with what, and what a code without a handler
// leaves behind.
#include "profile/service/dispatch.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "service_fixture.h"

namespace profkit {

namespace {

// Every handled code gets a recording stand-in, so a test sees exactly who was called.
struct Calls {
  // Indexed directly by request code, so a code must be below 64 to be recorded; the highest one
  // given a recorder here is 55.
  std::array<int, 64> byCode{};
  void* lastBlock = nullptr;
  ProfileRequest* lastRequest = nullptr;
};
// Global because the recorders are plain functions with no object to write to. It outlives a test,
// so SetUp resets it.
Calls gCalls;

// The handler receives only the block, not the code. Instantiating one function per code puts the
// code into the function itself, so the counter that rises tells which handler ran.
template <uint16_t kCode>
void RecordProfile(Engine& /*engine*/, void* block) {
  ++gCalls.byCode[kCode];
  gCalls.lastBlock = block;
}

// Program-list handlers take the whole request instead of its argument block, hence a separate
// recorder and lastRequest.
template <uint16_t kCode>
void RecordProgramList(Engine& /*engine*/, ProfileRequest* request) {
  ++gCalls.byCode[kCode];
  gCalls.lastRequest = request;
}

class DispatchTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    gCalls = Calls{};
    // Each install returns the handler it replaces. Keeping those lets TearDown undo the recorders
    // and whatever a test body changed on these ten codes.
    saved_[0] = SetProfileHandler(51, RecordProfile<51>);
    saved_[1] = SetProfileHandler(52, RecordProfile<52>);
    saved_[2] = SetProfileHandler(53, RecordProfile<53>);
    saved_[3] = SetProfileHandler(54, RecordProfile<54>);
    saved_[4] = SetProfileHandler(55, RecordProfile<55>);
    savedList_[0] = SetProgramListHandler(34, RecordProgramList<34>);
    savedList_[1] = SetProgramListHandler(35, RecordProgramList<35>);
    savedList_[2] = SetProgramListHandler(36, RecordProgramList<36>);
    savedList_[3] = SetProgramListHandler(38, RecordProgramList<38>);
    savedList_[4] = SetProgramListHandler(40, RecordProgramList<40>);
  }
  void TearDown() override {
    for (uint16_t i = 0; i < 5; ++i) SetProfileHandler(51 + i, saved_[i]);
    // Must list the codes in the order SetUp filled savedList_, since the two are paired by index.
    const uint16_t listCodes[5] = {34, 35, 36, 38, 40};
    for (int i = 0; i < 5; ++i) SetProgramListHandler(listCodes[i], savedList_[i]);
    ServiceTest::TearDown();
  }
  // Summing over every slot also catches a call that landed on a code the test did not expect.
  static int TotalCalls() {
    int n = 0;
    for (int c : gCalls.byCode) n += c;
    return n;
  }

  ProfileHandler saved_[5] = {};
  ProgramListHandler savedList_[5] = {};
};

TEST_F(DispatchTest, CodesWithoutHandlerReachOnlyTheHook) {
  // The codes sit between and around the handled ranges. 0x10025 has the low 16 bits 0x25, which
  // is 37, so it is unhandled too despite its high bits.
  for (uint32_t code : {37u, 56u, 0u, 33u, 39u, 41u, 50u, 0xFFFFu, 0x10025u}) {
    SCOPED_TRACE(testing::Message() << "code " << code);
    // The record accumulates, and each pass expects exactly one hook call.
    ClearErrorHookRecord();
    // A result cell preset by the sender, as the program-list clients do.
    uint8_t cells[6] = {0, 0, 0xAB, 0xCD, 0xEF, 0x01};
    ProfileRequest request{16, code, cells};
    Store().statusWord = 0x1234;
    DispatchRequest(&request);
    EXPECT_EQ(Hooked(), (std::vector<ErrorHookCall>{{PRF_SEVERITY_ERROR, PRF_UNKNOWN_REQUEST, 0}}));
    EXPECT_EQ(TotalCalls(), 0);
    const uint8_t untouched[6] = {0, 0, 0xAB, 0xCD, 0xEF, 0x01};
    EXPECT_EQ(std::memcmp(cells, untouched, 6), 0);
    EXPECT_EQ(Store().statusWord, 0x1234);  // nothing else changes either
    EXPECT_EQ(request.code, code);
    EXPECT_EQ(request.argBlock, cells);
  }
}

TEST_F(DispatchTest, ProfileCodesGetTheArgumentBlock) {
  for (uint16_t code = 51; code <= 55; ++code) {
    // Only the address matters: the recorder stores the pointer and never reads through it. The
    // request size of 0 must not keep the handler from being reached.
    int block = 0;
    ProfileRequest request{0, code, &block};
    DispatchRequest(&request);
    EXPECT_EQ(gCalls.byCode[code], 1) << code;
    EXPECT_EQ(gCalls.lastBlock, &block);
  }
  EXPECT_EQ(TotalCalls(), 5);
  EXPECT_TRUE(Hooked().empty());
}

TEST_F(DispatchTest, ProgramListCodesGetTheRequest) {
  for (uint16_t code : {34, 35, 36, 38, 40}) {
    ProfileRequest request{DeclaredArgBlockSize(code), code, nullptr};
    DispatchRequest(&request);
    EXPECT_EQ(gCalls.byCode[code], 1) << code;
    EXPECT_EQ(gCalls.lastRequest, &request);
  }
  EXPECT_EQ(TotalCalls(), 5);
  EXPECT_TRUE(Hooked().empty());
}

TEST_F(DispatchTest, OnlyTheLow16BitsOfTheCodeCount) {
  int block = 0;
  // The low half of 0xABCD0035 is 0x35, or 53, so the high half must not affect the choice of
  // handler.
  ProfileRequest profile{0, 0xABCD0000u | 53u, &block};
  DispatchRequest(&profile);
  ProfileRequest list{0, 0x00010000u | 34u, nullptr};
  DispatchRequest(&list);
  EXPECT_EQ(gCalls.byCode[53], 1);
  EXPECT_EQ(gCalls.byCode[34], 1);
  EXPECT_TRUE(Hooked().empty());
}

TEST_F(DispatchTest, RemovedHandlerActsAsUnknown) {
  SetProfileHandler(RQ_WRITE_DATA, nullptr);
  SetProgramListHandler(RQ_DROP_PROGRAM, nullptr);
  ProfileRequest write{28, RQ_WRITE_DATA, nullptr};
  ProfileRequest drop{16, RQ_DROP_PROGRAM, nullptr};
  DispatchRequest(&write);
  DispatchRequest(&drop);
  EXPECT_EQ(TotalCalls(), 0);
  EXPECT_EQ(Hooked().size(), 2u);
  for (const auto& call : Hooked()) EXPECT_EQ(call.code, PRF_UNKNOWN_REQUEST);
}

TEST_F(DispatchTest, HandlersInstallOnlyOnTheirOwnCodes) {
  // A null return alone proves little for 37, which has no handler anyway. The dispatches below
  // show whether an install took effect.
  EXPECT_EQ(SetProfileHandler(37, RecordProfile<37>), nullptr);
  EXPECT_EQ(SetProfileHandler(34, RecordProfile<34>), nullptr);
  EXPECT_EQ(SetProgramListHandler(37, RecordProgramList<37>), nullptr);
  EXPECT_EQ(SetProgramListHandler(51, RecordProgramList<51>), nullptr);
  EXPECT_EQ(SetProgramListHandler(39, RecordProgramList<39>), nullptr);
  // The refused installs changed nothing: 37 still has no handler, 51 and 34 keep theirs.
  for (uint16_t code : {37, 39, 51, 34}) {
    ProfileRequest request{0, code, nullptr};
    DispatchRequest(&request);
  }
  EXPECT_EQ(gCalls.byCode[37], 0);
  EXPECT_EQ(gCalls.byCode[39], 0);
  EXPECT_EQ(gCalls.byCode[51], 1);
  EXPECT_EQ(gCalls.byCode[34], 1);
  // One hook call each for 37 and 39; 51 and 34 reached their recorders instead.
  EXPECT_EQ(Hooked().size(), 2u);
  // Setting returns the handler replaced.
  EXPECT_EQ(SetProfileHandler(51, RecordProfile<52>), &RecordProfile<51>);
  EXPECT_EQ(SetProgramListHandler(40, nullptr), &RecordProgramList<40>);
}

TEST(DeclaredSizeTest, EveryHandledCode) {
  // Codes without a handler, such as 37 and 56, declare 0. The 17 for code 40 shows that sizes
  // need not be multiples of four.
  const std::pair<uint16_t, uint32_t> sizes[] = {{51, 24}, {52, 28}, {53, 28}, {54, 16},
                                                 {55, 12}, {34, 28}, {35, 20}, {36, 20},
                                                 {38, 16}, {40, 17}, {37, 0},  {56, 0}};
  for (auto [code, size] : sizes) EXPECT_EQ(DeclaredArgBlockSize(code), size) << code;
}

}  // namespace

}  // namespace profkit
