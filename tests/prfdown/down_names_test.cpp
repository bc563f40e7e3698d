// Temporary and backup names: cut at the last "." of the whole path, never at the second
// byte of a double-byte character.
#include "prfdown/down_names.h"

#include <gtest/gtest.h>

namespace {

NlsInfo Page932() {
  NlsInfo nls;
  InitNls(0, 932, &nls);
  return nls;
}

struct NameCase {
  const char* path;
  bool doubleByte;
  const char* temp;
  const char* backup;
};

class SideNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SideNames, Derived) {
  const NameCase& c = GetParam();
  NlsInfo nls = c.doubleByte ? Page932() : NlsInfo{};
  EXPECT_EQ(DeriveSideName(nls, c.path, DOWN_TEMP_SUFFIX), c.temp);
  EXPECT_EQ(DeriveSideName(nls, c.path, DOWN_BACKUP_SUFFIX), c.backup);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SideNames,
    ::testing::Values(
        NameCase{"/profiles/user.ini", false, "/profiles/user.!!!", "/profiles/user.@@@"},
        NameCase{"user.ini", false, "user.!!!", "user.@@@"},
        NameCase{"user", false, "user.!!!", "user.@@@"},
        NameCase{"/profiles/user", false, "/profiles/user.!!!", "/profiles/user.@@@"},
        NameCase{"a.b.c", false, "a.b.!!!", "a.b.@@@"},
        NameCase{"user.", false, "user.!!!", "user.@@@"},
        // The last "." in a directory part: the side files land beside that directory.
        NameCase{"/data.old/user", false, "/data.!!!", "/data.@@@"},
        NameCase{"../user", false, "..!!!", "..@@@"}, NameCase{"", false, ".!!!", ".@@@"},
        // 0x82 0x2E is one double-byte character: its trail byte is no ".".
        NameCase{"a.b\x82.c", true, "a.!!!", "a.@@@"},
        NameCase{"ab\x82.", true, "ab\x82..!!!", "ab\x82..@@@"},
        // On a single-byte page the same byte is a "." of its own.
        NameCase{"a.b\x82.c", false, "a.b\x82.!!!", "a.b\x82.@@@"},
        // A "." after a whole double-byte character counts.
        NameCase{"\x82\x40.ini", true, "\x82\x40.!!!", "\x82\x40.@@@"},
        // A lead byte at the very end stands alone.
        NameCase{"x.y\x82", true, "x.!!!", "x.@@@"}));

TEST(SideNames, LongPathsAreNotCut) {
  std::string dir(300, 'd');
  std::string path = "/" + dir + "/" + std::string(200, 'f') + ".ini";
  std::string temp = DeriveSideName(NlsInfo{}, path, DOWN_TEMP_SUFFIX);
  EXPECT_EQ(temp, "/" + dir + "/" + std::string(200, 'f') + ".!!!");
}

}  // namespace
