// The program kind field and the window field of an RC definition record: the keywords,
// the separators each word or item ends at, and when a window field is complete.
#include "profgen/rc_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace profkit {

namespace {

TEST(ParseProgramKindTest, KeywordsAndSeparators) {
  const struct {
    const char* text;
    bool ok;
    uint8_t category;
    uint8_t visibility;
  } cases[] = {
      {"PROG_VX,SHE_VISIBLE", true, 3, 0},
      {"PROG_VX SHE_VISIBLE", true, 3, 0},
      {"   PROG_VX , ,SHE_INVISIBLE", true, 3, 1},
      {"PROG_VX SHE_VISIBLE trailing words", true, 3, 0},
      {"PROG_DEFAULT SHE_RESERVED", true, 0, 255},
      {"PROG_FULLSCREEN SHE_VISIBLE", true, 1, 0},
      {"PROG_WINDOWABLEVIO SHE_VISIBLE", true, 2, 0},
      {"PROG_VDM SHE_VISIBLE", true, 4, 0},
      {"PROG_WINDOWEDVDM SHE_VISIBLE", true, 7, 0},  // 7, not 6
      {"PROG_GROUP SHE_VISIBLE", true, 5, 0},
      {"PROG_RESERVED SHE_VISIBLE", true, 255, 0},
      {"PROG_VX", false, 0, 0},  // no visibility word
      {"PROG_VX,", false, 0, 0},
      {"prog_vx SHE_VISIBLE", false, 0, 0},   // case-sensitive
      {"PROG_VX SHE_VISIBLE,", false, 0, 0},  // a comma belongs to the second word
      {"PROG_VXX SHE_VISIBLE", false, 0, 0},
      {"PROG_WINDOWABLEVIOXYZ SHE_VISIBLE", false, 0, 0},
      {",PROG_VX SHE_VISIBLE", false, 0, 0},  // only blanks are skipped in front
      {"\tPROG_VX SHE_VISIBLE", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t category = 99;
    uint8_t visibility = 99;
    EXPECT_EQ(ParseProgramKind(c.text, &category, &visibility), c.ok);
    if (c.ok) {
      EXPECT_EQ(category, c.category);
      EXPECT_EQ(visibility, c.visibility);
    }
  }
}

TEST(ParseWindowFieldTest, ItemsAndValidity) {
  const struct {
    const char* text;
    bool ok;
    int16_t x, y, width, height;
    uint8_t state;
  } cases[] = {
      {"0 0 0 0 XYF_NORMAL", true, 0, 0, 0, 0, 0},
      {"10,20,300,400,", true, 10, 20, 300, 400, 0},  // a separator reaches an empty item 5
      {"10 20 300 400 ", true, 10, 20, 300, 400, 0},
      {"10 20 300 400", false, 0, 0, 0, 0, 0},  // the text ends before item 5
      {"10 20 300", false, 0, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0, 0},
      {"  ,, 1 , 2,,3   4 XYF_MINIMIZED", true, 1, 2, 3, 4, WINDOW_STATE_MINIMIZED},
      {"-5 +6 -0 7 XYF_MAXIMIZED", true, -5, 6, 0, 7, WINDOW_STATE_MAXIMIZED},
      {"1 2 3 4 XYF_NOAUTOCLOSE", true, 1, 2, 3, 4, WINDOW_STATE_NOAUTOCLOSE},
      {"1 2 3 4 XYF_INVISIBLE more items", true, 1, 2, 3, 4, WINDOW_STATE_INVISIBLE},
      {"1 2 3 4 xyf_invisible", true, 1, 2, 3, 4, 0},  // not a keyword: no state
      {"1 2 3 4 XYF_INVISIBLEX", true, 1, 2, 3, 4, 0},
      {"1 2 3 4 XYF_INVISIBLE,XYF_MINIMIZED", true, 1, 2, 3, 4, WINDOW_STATE_INVISIBLE},
      {"12x 3y4 - a 5 XYF_NORMAL", true, 12, 3, 0, 0, 0},       // a number ends at the first other
      {"40000 -40000 65536 1 ", true, -25536, 25536, 0, 1, 0},  // kept in 16 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WindowField w;
    EXPECT_EQ(ParseWindowField(c.text, &w), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(w.x, c.x);
    EXPECT_EQ(w.y, c.y);
    EXPECT_EQ(w.width, c.width);
    EXPECT_EQ(w.height, c.height);
    EXPECT_EQ(w.stateBits, c.state);
  }
}

}  // namespace

}  // namespace profkit
