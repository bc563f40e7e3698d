// The drive-letter rewrite of one value: which "X:\" references are replaced (letters
// compared without regard to ASCII case, never the second byte of a double-byte character),
// and that nothing outside the value's size is read or written.
#include <gtest/gtest.h>

#include <string>

#include "prflift/prflift.h"

namespace profkit {

namespace {

struct RewriteCase {
  const char* name;
  std::string value;  // the buffer; bytes past size must stay as they are
  size_t size;
  char previous;
  char next;
  std::string expected;
  bool updated;
  const uint8_t* leadRanges = nullptr;  // the code page's double-byte lead bytes
};

// Lead bytes of a page like 932: 0x81-0x9F and 0xE0-0xFC.
const uint8_t kLeads932[PRFLIFT_LEAD_RANGES_SIZE] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0};

using namespace std::string_literals;

const RewriteCase kRewriteCases[] = {
    {"upper", "C:\\ZEL\\A.DLL", 12, 'C', 'D', "D:\\ZEL\\A.DLL", true},
    {"lower letter in value", "c:\\zel", 6, 'C', 'D', "D:\\zel", true},
    {"several", "C:\\a;c:\\b;E:\\c;C:\\d", 19, 'C', 'D', "D:\\a;D:\\b;E:\\c;D:\\d", true},
    {"other drive", "E:\\ZEL", 6, 'C', 'D', "E:\\ZEL", false},
    // A lower-case argument names the same drive as the upper-case one.
    {"lower argument, upper value", "C:\\ZEL", 6, 'c', 'D', "D:\\ZEL", true},
    {"lower argument, lower value", "c:\\ZEL", 6, 'c', 'D', "D:\\ZEL", true},
    {"lower argument, lower new letter", "C:\\a;c:\\b", 10, 'c', 'd', "d:\\a;d:\\b", true},
    {"lower argument, other drive", "E:\\ZEL", 6, 'c', 'D', "E:\\ZEL", false},
    {"new letter as given", "C:\\ZEL", 6, 'C', 'd', "d:\\ZEL", true},
    {"same letter", "C:\\ZEL", 6, 'C', 'C', "C:\\ZEL", true},
    {"no backslash", "C:", 2, 'C', 'D', "C:", false},
    {"slash", "C:/ZEL", 6, 'C', 'D', "C:/ZEL", false},
    {"backslash then colon", "C\\:", 3, 'C', 'D', "C\\:", false},
    {"colon-backslash at byte 0", ":\\ZEL", 5, 'C', 'D', ":\\ZEL", false},
    {"colon-backslash at byte 0 then a reference", ":\\C:\\", 5, 'C', 'D', ":\\D:\\", true},
    {"letter before double colon", "C::\\", 4, 'C', 'D', "C::\\", false},
    {"only the letter before the colon", "CC:\\", 4, 'C', 'D', "CD:\\", true},
    {"text with NULs", "C:\\\0c:\\\0"s, 8, 'C', 'D', "D:\\\0D:\\\0"s, true},
    // Size bounds the scan: the backslash at position size is not part of the value.
    {"backslash past size", "C:\\", 2, 'C', 'D', "C:\\", false},
    {"second reference past size", "C:\\C:\\", 5, 'C', 'D', "D:\\C:\\", true},
    {"size 1", "C:\\", 1, 'C', 'D', "C:\\", false},
    {"size 0", "C:\\", 0, 'C', 'D', "C:\\", false},
    // Only ASCII letters are upper-cased before the comparison.
    {"non-ASCII letter", "\xE4:\\", 3, '\xC4', 'D', "\xE4:\\", false},
    {"non-ASCII argument", "\xC4:\\", 3, '\xC4', 'D', "D:\\", true},
    {"digit argument", "1:\\", 3, '1', 'D', "D:\\", true},
    // Double-byte characters: a trail byte with a letter's code is not a drive letter; a
    // reference right after a whole double-byte character is one.
    {"trail byte C",
     "\x81"
     "C:\\",
     4, 'C', 'D',
     "\x81"
     "C:\\",
     false, kLeads932},
    {"trail byte c",
     "\xE0"
     "c:\\",
     4, 'C', 'D',
     "\xE0"
     "c:\\",
     false, kLeads932},
    {"after a double-byte character",
     "\x81\x40"
     "C:\\",
     5, 'C', 'D',
     "\x81\x40"
     "D:\\",
     true, kLeads932},
    {"after a double-byte character with trail C",
     "\x81"
     "CC:\\",
     5, 'C', 'D',
     "\x81"
     "CD:\\",
     true, kLeads932},
    {"trail byte on a single-byte page",
     "\x81"
     "C:\\",
     4, 'C', 'D',
     "\x81"
     "D:\\",
     true},
    {"lead byte at the end", "C:\\\x81", 4, 'C', 'D', "D:\\\x81", true, kLeads932},
};

TEST(PrfliftRewriteTest, ReplacesDriveReferencesOfThePreviousDrive) {
  for (const auto& c : kRewriteCases) {
    std::string buffer = c.value;
    bool updated = Replace_Boot_Drive(reinterpret_cast<uint8_t*>(buffer.data()), c.size, c.previous,
                                      c.next, c.leadRanges);
    EXPECT_EQ(buffer, c.expected) << c.name;
    EXPECT_EQ(updated, c.updated) << c.name;
  }
}

}  // namespace

}  // namespace profkit
