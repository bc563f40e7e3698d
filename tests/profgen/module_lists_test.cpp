// The fix-up of the SYS_DLLS module lists: whole-word search, additions before removals,
// the blank a removal takes with it, lists that are never created, and a key skipped when
// its working copy cannot be had. Run in process on a profile opened through the service.
#include "profgen/module_lists.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/host_fault.h"
#include "service/service_fixture.h"
#include "support/bytes.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

using Value = std::optional<std::string>;  // nullopt: the key is missing

// The expected value is the byte offset of the word from the start of the list, or -1. A match
// must be bounded on both sides by a blank, a NUL or an end of the list, so in "JAN JAND" the
// search for JAND passes over JAN and gives 4.
TEST(FindListWordTest, WholeWordsOnly) {
  // Lists are built with an explicit length because the plain const char* constructor would stop
  // at the first NUL and lose the bytes these cases are about.
  const struct {
    std::string list;  // with its NUL
    const char* word;
    ptrdiff_t want;
  } cases[] = {
      {std::string("A B C\0", 6), "B", 2},
      {std::string("A B C\0", 6), "C", 4},
      {std::string("TALVEKORX\0", 10), "TALVEKOR", -1},
      {std::string("XTALVEKOR\0", 10), "TALVEKOR", -1},
      {std::string("TALVEKOR\0", 9), "TALVEKOR", 0},
      {std::string("  JAND  \0", 9), "JAND", 2},
      {std::string("JAN JAND\0", 9), "JAND", 4},
      {std::string("jand\0", 5), "JAND", -1},  // case-sensitive
      {std::string("\0", 1), "JAND", -1},
      {std::string("A JAND", 6), "JAND", 2},                  // the list's end ends the word too
      {std::string("A JA\0ND", 7), "JA", 2},                  // a NUL ends a word
      {std::string("A JAND\0", 7).substr(0, 4), "JAND", -1},  // only the first L bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list + " / " + c.word);
    EXPECT_EQ(FindListWord(c.list.data(), c.list.size(), c.word), c.want);
  }
}

// One row holds the three lists before the fix-up and what each must hold after it. A missing key
// must still be missing afterwards.
struct FixCase {
  const char* name;
  Value oneTime, perProcess, load;  // stored before
  Value oneTimeAfter, perProcessAfter, loadAfter;
};

// Makes the NUL part of the value's size. Z("") is therefore a one-byte value, distinct both from
// std::string(), which is a stored value of length zero, and from nullopt.
std::string Z(const char* text) {
  return std::string(text) + '\0';
}

// Worked example: "DEFNI HOLMRAD X" first grows to "DEFNI HOLMRAD X TALVEKOR"; taking out DEFNI
// and HOLMRAD, each with the blank after it, leaves "X TALVEKOR". In "A B JAND" no blank follows
// the last name, so the one before it goes. In "X  VUK  Y" one of the four blanks goes with VUK,
// leaving three. A list that changes is stored with a NUL even if it had none, while an unchanged
// one keeps its exact bytes.
const FixCase kFixCases[] = {
    {"added_at_the_end", Z("A B C"), Z("X"), Z("Y"), Z("A B C TALVEKOR"), Z("X GORUMA"), Z("Y")},
    {"addition_first_then_removals_take_their_following_blank", Z("DEFNI HOLMRAD X"), std::nullopt,
     std::nullopt, Z("X TALVEKOR"), std::nullopt, std::nullopt},
    {"empty_list_gets_the_name_alone", Z(""), Z(""), Z(""), Z("TALVEKOR"), Z("GORUMA"), Z("")},
    {"no_second_copy", Z("TALVEKOR"), Z("A GORUMA B"), std::nullopt, Z("TALVEKOR"), Z("A GORUMA B"),
     std::nullopt},
    {"whole_word_match_for_additions", Z("TALVEKORX"), Z("goruma"), std::nullopt,
     Z("TALVEKORX TALVEKOR"), Z("goruma GORUMA"), std::nullopt},
    {"last_name_takes_the_blank_before_it", std::nullopt, std::nullopt, Z("A B JAND"), std::nullopt,
     std::nullopt, Z("A B")},
    {"only_name_leaves_the_nul", std::nullopt, std::nullopt, Z("JAND"), std::nullopt, std::nullopt,
     Z("")},
    {"every_removed_name", std::nullopt, std::nullopt,
     Z("VUK PELT ZORNIV QUIRBELA MOSSEPI JAND DEFNI KEEP"), std::nullopt, std::nullopt, Z("KEEP")},
    {"only_the_first_occurrence_goes", std::nullopt, std::nullopt, Z("VUK X VUK"), std::nullopt,
     std::nullopt, Z("X VUK")},
    {"double_blanks_keep_one", std::nullopt, std::nullopt, Z("X  VUK  Y"), std::nullopt,
     std::nullopt, Z("X   Y")},
    {"removal_in_load_one_time_after_its_addition", Z("HOLMRAD"), std::nullopt, std::nullopt,
     Z("TALVEKOR"), std::nullopt, std::nullopt},
    {"value_of_length_zero_is_left_alone", std::string(), std::string(), std::string(),
     std::string(), std::string(), std::string()},
    // A value stored without its NUL is a list of all its bytes: its last name stays whole.
    {"without_nul_additions_go_after_the_last_byte", std::string("A B C"), std::string("A"),
     std::string("X JAND"), Z("A B C TALVEKOR"), Z("A GORUMA"), Z("X")},
    {"without_nul_last_name_is_whole_for_removals", std::string("DEFNI"), std::string("GORUMA"),
     std::string("JAND"), Z("TALVEKOR"), std::string("GORUMA"), Z("")},
    {"without_nul_unchanged_list_is_not_written", std::string("TALVEKOR"), std::nullopt,
     std::string("KEEP"), std::string("TALVEKOR"), std::nullopt, std::string("KEEP")},
};

class FixModuleListsTest : public ServiceTest, public ::testing::WithParamInterface<FixCase> {
 protected:
  TempDir dir;
  // 0 means no profile is open; TearDown relies on this, since it also runs when an assertion in
  // SetUp has failed.
  uint32_t h = 0;

  void SetUp() override {
    ServiceTest::SetUp();
    h = OpenProfile(0, dir.File("x.ini").c_str());
    ASSERT_NE(h, 0u);
    // Something else in the profile, so that SYS_DLLS is not its only application.
    ASSERT_EQ(WriteProfileString(h, "Other", "Key", "v"), 1u);
  }
  // Closes the profile before the base class tears down, the reverse of the order in SetUp.
  void TearDown() override {
    if (h != 0) CloseProfile(h);
    ServiceTest::TearDown();
  }

  // Writes exactly the bytes given, with or without a NUL; for nullopt it writes nothing, so the
  // key stays missing.
  void Store(const char* key, const Value& v) {
    if (v) {
      ASSERT_EQ(WriteProfileData(h, "SYS_DLLS", key, v->data(), static_cast<uint32_t>(v->size())),
                1u);
    }
  }
  // Asks for the size first, which tells a missing key (nullopt) from one of length zero (an empty
  // string).
  Value Stored(const char* key) {
    uint32_t size = 0;
    if (QueryProfileSize(h, "SYS_DLLS", key, &size) == 0) return std::nullopt;
    std::string value(size, '\0');
    if (size == 0) return value;
    // Passes the buffer's capacity in and is then used as the length of the data.
    uint32_t got = size;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(QueryProfileData(h, "SYS_DLLS", key, value.data(), &got), 1u);
    value.resize(got);
    return value;
  }
};

// The result is 0 for every row, also where keys are missing or nothing changes; only the stored
// bytes tell the cases apart.
TEST_P(FixModuleListsTest, Lists) {
  const FixCase& c = GetParam();
  Store("LoadOneTime", c.oneTime);
  Store("LoadPerProcess", c.perProcess);
  Store("Load", c.load);
  EXPECT_EQ(FixModuleLists(h), 0);
  EXPECT_EQ(Stored("LoadOneTime"), c.oneTimeAfter);
  EXPECT_EQ(Stored("LoadPerProcess"), c.perProcessAfter);
  EXPECT_EQ(Stored("Load"), c.loadAfter);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FixModuleListsTest, ::testing::ValuesIn(kFixCases),
                         [](const auto& info) { return std::string(info.param.name); });

// For tests that need their own starting contents: each opens and closes its profile itself.
class FixModuleListsPlainTest : public ServiceTest {
 protected:
  TempDir dir;
};

TEST_F(FixModuleListsPlainTest, ProfileWithoutTheApplicationIsNotTouched) {
  const std::string path = dir.File("x.ini");
  uint32_t h = OpenProfile(0, path.c_str());
  ASSERT_NE(h, 0u);
  ASSERT_EQ(WriteProfileString(h, "Other", "Key", "v"), 1u);
  // Taken after the set-up write, so any difference later comes from the fix-up. Comparing the
  // whole file would also show an application or key that was added.
  const Bytes before = ReadFileBytes(path);
  EXPECT_EQ(FixModuleLists(h), 0);
  EXPECT_EQ(ToHex(ReadFileBytes(path)), ToHex(before));
  ASSERT_EQ(CloseProfile(h), 1u);
}

// LoadOneTime already ends in the name to be added and Load holds none to be removed, so neither
// list needs a change.
TEST_F(FixModuleListsPlainTest, ListAlreadyRightIsNotWrittenAgain) {
  const std::string path = dir.File("x.ini");
  uint32_t h = OpenProfile(0, path.c_str());
  ASSERT_NE(h, 0u);
  ASSERT_EQ(WriteProfileString(h, "SYS_DLLS", "LoadOneTime", "A TALVEKOR"), 1u);
  ASSERT_EQ(WriteProfileString(h, "SYS_DLLS", "Load", "A B"), 1u);
  const Bytes before = ReadFileBytes(path);
  EXPECT_EQ(FixModuleLists(h), 0);
  EXPECT_EQ(ToHex(ReadFileBytes(path)), ToHex(before));
  ASSERT_EQ(CloseProfile(h), 1u);
}

TEST_F(FixModuleListsPlainTest, KeyWhoseWorkingCopyFailsIsSkipped) {
  uint32_t h = OpenProfile(0, dir.File("x.ini").c_str());
  ASSERT_NE(h, 0u);
  ASSERT_EQ(WriteProfileString(h, "SYS_DLLS", "LoadOneTime", "A"), 1u);
  ASSERT_EQ(WriteProfileString(h, "SYS_DLLS", "LoadPerProcess", "B"), 1u);
  ASSERT_EQ(WriteProfileString(h, "SYS_DLLS", "Load", "C JAND"), 1u);
  // Armed only after the set-up writes, so that their allocations cannot use up the fault.
  HostFaultArm(HostFaultOp::kAllocate, 1, HostFaultKind::kFail);  // the first key's working copy
  EXPECT_EQ(FixModuleLists(h), 0);
  // Disarmed before the queries below, so that they run without faults.
  HostFaultReset();
  char value[64];
  // The returned lengths count the NUL: "A" gives 2 and "B GORUMA" gives 9. The first list lacks
  // its addition, yet the two keys after it are still fixed.
  EXPECT_EQ(QueryProfileString(h, "SYS_DLLS", "LoadOneTime", nullptr, value, sizeof value), 2u);
  EXPECT_STREQ(value, "A");
  EXPECT_EQ(QueryProfileString(h, "SYS_DLLS", "LoadPerProcess", nullptr, value, sizeof value), 9u);
  EXPECT_STREQ(value, "B GORUMA");
  EXPECT_EQ(QueryProfileString(h, "SYS_DLLS", "Load", nullptr, value, sizeof value), 2u);
  EXPECT_STREQ(value, "C");
  ASSERT_EQ(CloseProfile(h), 1u);
}

}  // namespace

}  // namespace profkit
