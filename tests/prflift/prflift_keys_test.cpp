// The key scan of one application over key name lists built by hand: names walked up to the
// empty one or the end of the list, a name whose NUL would lie past the list is not a name,
// the walk never reads past the list (the buffers here are exactly as large as the lists, so
// an address check sees any byte read beyond), an empty value or a missing key does not end
// the scan, and a value longer than the value buffer grows it and is rewritten whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_fault.h"
#include "host/host_memory.h"
#include "prflift/prflift.h"
#include "prflift_copies.h"

namespace profkit {

namespace {

class PrfliftKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PreviousBootDrive = 'C';
    NewBootDrive = 'D';
  }
  void TearDown() override {
    HostFaultReset();
    if (profile_ != 0) HostCloseProfile(profile_);
  }
  void Open(const std::vector<CopyEntry>& entries) {
    WriteCopy(path_, entries, kClassicLevel);
    profile_ = HostOpenProfile(kTestAnchor, path_.c_str());
    ASSERT_NE(profile_, 0u);
  }
  // A list of exactly the bytes given.
  static std::vector<char> Area(const std::string& bytes) {
    return std::vector<char>(bytes.begin(), bytes.end());
  }
  short Scan(const std::vector<char>& area) {
    HostBlock data(PRFLIFT_DATA_SIZE);
    return Check_Key_Profile_Data(profile_, "A", area.data(), area.size(), &data);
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

TEST_F(PrfliftKeysTest, NameWithoutItsNulInsideTheListIsNotAName) {
  // The list's last name fills it to its last byte and has no NUL there; a key of that
  // name exists, and would be found if the walk took the run for a name.
  std::string cut(PRFLIFT_LIST_SIZE - 2, 'n');
  std::string whole(PRFLIFT_LIST_SIZE + 40, 'w');
  Open({{"A", "k", Text("C:\\k")}, {"A", cut, Text("C:\\cut")}, {"A", whole, Text("C:\\w")}});
  EXPECT_EQ(Scan(Area(std::string("k\0", 2) + cut)), 0);
  EXPECT_EQ(Value("k"), Text("D:\\k"));
  EXPECT_EQ(Value(cut), Text("C:\\cut"));
  // Its NUL is the list's last byte (no empty name after it): a whole name.
  EXPECT_EQ(Scan(Area(std::string("k\0", 2) + whole + std::string(1, '\0'))), 0);
  EXPECT_EQ(Value(whole), Text("D:\\w"));
  // A list of one name without any NUL at all.
  EXPECT_EQ(Scan(std::vector<char>(PRFLIFT_LIST_SIZE, 'n')), 0);
}

TEST_F(PrfliftKeysTest, EveryKeyIsScannedWhateverItsValue) {
  std::string longer(PRFLIFT_DATA_SIZE + 1, 'x');
  longer.replace(0, 3, "C:\\");
  longer.replace(PRFLIFT_DATA_SIZE - 2, 3, "C:\\");  // the last three bytes
  std::string largest(HOST_PROFILE_MAX_VALUE, 'y');
  largest.replace(HOST_PROFILE_MAX_VALUE - 3, 3, "c:\\");
  std::string full(PRFLIFT_DATA_SIZE, 'x');
  full.replace(PRFLIFT_DATA_SIZE - 3, 3, "C:\\");
  Open({{"A", "long", longer},
        {"A", "full", full},
        {"A", "missing-before", Text("C:\\m")},
        {"A", "empty", ""},
        {"A", "after", Text("C:\\a")},
        {"A", "largest", largest}});
  EXPECT_EQ(Scan(Area(std::string("long\0full\0empty\0after\0largest\0\0", 31))), 0);
  std::string longDone = longer;
  longDone[0] = longDone[PRFLIFT_DATA_SIZE - 2] = 'D';
  EXPECT_EQ(Value("long"), longDone);
  std::string fullDone = full;
  fullDone[PRFLIFT_DATA_SIZE - 3] = 'D';
  EXPECT_EQ(Value("full"), fullDone);
  EXPECT_EQ(Value("empty"), "");
  EXPECT_EQ(Value("after"), Text("D:\\a"));
  std::string largestDone = largest;
  largestDone[HOST_PROFILE_MAX_VALUE - 3] = 'D';
  EXPECT_EQ(Value("largest"), largestDone);
  // A name the application does not have is passed over as an empty value is.
  EXPECT_EQ(Scan(Area(std::string("nosuch\0missing-before\0\0", 24))), 0);
  EXPECT_EQ(Value("missing-before"), Text("D:\\m"));
}

TEST_F(PrfliftKeysTest, NoMemoryForALongValueIsStatus4AndEndsTheScan) {
  std::string longer(PRFLIFT_DATA_SIZE + 1, 'x');
  longer.replace(0, 3, "C:\\");
  Open({{"A", "short", Text("C:\\s")}, {"A", "long", longer}, {"A", "after", Text("C:\\a")}});
  HostFaultArm(HostFaultOp::kAllocate, 1, HostFaultKind::kFail);
  szIniFilename = path_;
  szPrflift_diagnostic.clear();
  EXPECT_EQ(Scan(Area(std::string("short\0long\0after\0\0", 19))), PRFLIFT_RC_MEMORY);
  // The line for standard error names the value and says what the copy keeps.
  EXPECT_EQ(szPrflift_diagnostic, path_ + ": not enough memory for the value of A/long (" +
                                      std::to_string(longer.size()) +
                                      " bytes); the values before it are kept");
  EXPECT_EQ(Value("short"), Text("D:\\s"));
  EXPECT_EQ(Value("long"), longer);
  EXPECT_EQ(Value("after"), Text("C:\\a"));
}

}  // namespace

}  // namespace profkit
