// The national upper-case mapping: ASCII everywhere, code page 850 letters on 850 only,
// double-byte characters left whole.
#include "host/host_case.h"

#include <gtest/gtest.h>

#include <string>

namespace profkit {

namespace {

struct CaseMap {
  uint16_t codePage;
  std::string in;
  std::string want;
};

class HostCaseTest : public ::testing::TestWithParam<CaseMap> {};

TEST_P(HostCaseTest, MapsAsTheCodePageSays) {
  std::string text = GetParam().in;
  HostUpperCase(GetParam().codePage, text.data());
  EXPECT_EQ(GetParam().want, text);
}

INSTANTIATE_TEST_SUITE_P(
    HostCase, HostCaseTest,
    ::testing::Values(CaseMap{850, "merdrv32", "MERDRV32"}, CaseMap{850, "MiXeD_1-z", "MIXED_1-Z"},
                      // e acute, u umlaut, n tilde, a ring, ae, o slash; sharp s has no capital
                      CaseMap{850, "\x82\x81\xA4\x86\x91\x9B\xE1", "\x90\x9A\xA5\x8F\x92\x9D\xE1"},
                      // capitals and other bytes stay
                      CaseMap{850, "\x90\x9A\xB0\xFF", "\x90\x9A\xB0\xFF"},
                      CaseMap{437, "a\x82\x81z", "A\x82\x81Z"},
                      // 932: 0x81 0x61 is one character; its second byte is not an "a"
                      CaseMap{932,
                              "a\x81\x61"
                              "b",
                              "A\x81\x61"
                              "B"},
                      CaseMap{932, "\xE0\x7A\x7A", "\xE0\x7A\x5A"},
                      // a lead byte at the end has no second byte to skip
                      CaseMap{932, "x\x81", "X\x81"}, CaseMap{850, "", ""}));

}  // namespace

}  // namespace profkit
