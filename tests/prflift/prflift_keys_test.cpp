// The key scan of one application over key name lists built by hand, as they sit in the
// 6144-byte area: names walked up to the empty one, a name whose NUL would lie past the area
// is not a name, the walk never reads past the area (the buffers here are exactly as large
// as the areas, so an address check sees any byte read beyond), an empty value ends the scan
// and a value longer than the 6160-byte buffer is left whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prflift/prflift.h"
#include "prflift_copies.h"

namespace {

class PrfliftKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PreviousBootDrive = 'C';
    NewBootDrive = 'D';
  }
  void TearDown() override {
    if (profile_ != 0) HostCloseProfile(profile_);
  }
  void Open(const std::vector<CopyEntry>& entries) {
    WriteCopy(path_, entries, kClassicLevel);
    profile_ = HostOpenProfile(kTestAnchor, path_.c_str());
    ASSERT_NE(profile_, 0u);
  }
  // The list area holding the bytes given, the rest zero.
  static std::vector<char> Area(const std::string& bytes) {
    std::vector<char> area(PRFLIFT_LIST_SIZE, '\0');
    std::copy(bytes.begin(), bytes.end(), area.begin());
    return area;
  }
  short Scan(const std::vector<char>& area) {
    std::vector<uint8_t> data(PRFLIFT_DATA_SIZE);
    return Check_Key_Profile_Data(profile_, "A", area.data(), data.data());
  }
  std::string Value(const std::string& key) {
    uint32_t size = 0;
    if (!HostQueryProfileSize(profile_, "A", key.c_str(), &size)) return "<missing>";
    std::string value(size, '\0');
    HostQueryProfileData(profile_, "A", key.c_str(), value.data(), &size);
    return value;
  }

  TempDir dir_;
  std::string path_ = dir_.File("copy");
  HostProfile profile_ = 0;
};

TEST_F(PrfliftKeysTest, WalksNamesUpToTheEmptyOne) {
  Open({{"A", "k1", Text("C:\\1")}, {"A", "k2", Text("C:\\2")}, {"A", "k3", Text("C:\\3")}});
  EXPECT_EQ(Scan(Area(std::string("k1\0k2\0\0k3\0", 10))), 0);
  EXPECT_EQ(Value("k1"), Text("D:\\1"));
  EXPECT_EQ(Value("k2"), Text("D:\\2"));
  EXPECT_EQ(Value("k3"), Text("C:\\3"));
}

TEST_F(PrfliftKeysTest, NameWithoutItsNulInsideTheAreaIsNotAName) {
  // The area's last name fills it to its last byte and has no NUL there; a key of that
  // name exists, and would be found if the walk took the run for a name.
  std::string cut(PRFLIFT_LIST_SIZE - 2, 'n');
  // Its NUL is the area's last byte: a whole name.
  std::string whole(PRFLIFT_LIST_SIZE - 3, 'w');
  Open({{"A", "k", Text("C:\\k")}, {"A", cut, Text("C:\\cut")}, {"A", whole, Text("C:\\w")}});
  EXPECT_EQ(Scan(Area(std::string("k\0", 2) + cut)), 0);
  EXPECT_EQ(Value("k"), Text("D:\\k"));
  EXPECT_EQ(Value(cut), Text("C:\\cut"));
  EXPECT_EQ(Scan(Area(std::string("k\0", 2) + whole + std::string(1, '\0'))), 0);
  EXPECT_EQ(Value(whole), Text("D:\\w"));
  // An area of one name without any NUL at all.
  EXPECT_EQ(Scan(std::vector<char>(PRFLIFT_LIST_SIZE, 'n')), 0);
}

TEST_F(PrfliftKeysTest, EmptyValueEndsTheScanAndLongValuesStayWhole) {
  std::string longer(PRFLIFT_DATA_SIZE + 1, 'x');
  longer.replace(0, 3, "C:\\");
  std::string full(PRFLIFT_DATA_SIZE, 'x');
  full.replace(PRFLIFT_DATA_SIZE - 3, 3, "C:\\");
  Open({{"A", "long", longer},
        {"A", "full", full},
        {"A", "missing-before", Text("C:\\m")},
        {"A", "empty", ""},
        {"A", "after", Text("C:\\a")}});
  EXPECT_EQ(Scan(Area(std::string("long\0full\0empty\0after\0\0", 23))), 0);
  EXPECT_EQ(Value("long"), longer);
  std::string fullDone = full;
  fullDone[PRFLIFT_DATA_SIZE - 3] = 'D';
  EXPECT_EQ(Value("full"), fullDone);
  EXPECT_EQ(Value("after"), Text("C:\\a"));
  // A name the application does not have ends the scan as an empty value does.
  EXPECT_EQ(Scan(Area(std::string("nosuch\0missing-before\0\0", 24))), 0);
  EXPECT_EQ(Value("missing-before"), Text("C:\\m"));
}

}  // namespace
