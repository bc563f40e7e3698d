// Temporary and backup names: cut at the last "." of the file's own name, never in a
// directory part and never at the second byte of a double-byte character.
#include "prfdown/down_names.h"

#include <gtest/gtest.h>

namespace profkit {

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
        // A "." in a directory part never counts: the side files stay beside the file.
        NameCase{"/data.old/user", false, "/data.old/user.!!!", "/data.old/user.@@@"},
        NameCase{"fleet.v2/c1/USER", false, "fleet.v2/c1/USER.!!!", "fleet.v2/c1/USER.@@@"},
        NameCase{"fleet.v2/c1/u.ini", false, "fleet.v2/c1/u.!!!", "fleet.v2/c1/u.@@@"},
        NameCase{"../user", false, "../user.!!!", "../user.@@@"},
        NameCase{"./.profile", false, "./.!!!", "./.@@@"}, NameCase{"", false, ".!!!", ".@@@"},
        // Every "/" byte ends a directory part, also one after a lead byte.
        NameCase{"a.b\x82/c", true, "a.b\x82/c.!!!", "a.b\x82/c.@@@"},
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

}  // namespace profkit
