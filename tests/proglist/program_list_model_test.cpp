// The data model on its own: names, numbering, categories, string lists, and the stored
// layouts encoded and decoded byte for byte, with the refusals of malformed records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "proglist/proglist.h"
#include "support/bytes.h"

namespace profkit {

namespace {

std::string GroupApp(uint16_t n) {
  char out[GROUP_APP_NAME_SIZE];
  // The filler shows up in the comparison if a byte is left unwritten; the whole buffer is
  // returned, so the final NUL is compared too.
  std::memset(out, 'x', sizeof out);
  GroupAppName(n, out);
  return std::string(out, sizeof out);
}
std::string PibKey(uint16_t n) {
  char out[PIB_KEY_NAME_SIZE];
  std::memset(out, 'x', sizeof out);
  PibKeyName(n, out);
  return std::string(out, sizeof out);
}

TEST(ProgramListNames, ThreeDigitsAndTheNul) {
  // The explicit length takes the literal's own NUL into the string: 14 characters of prefix,
  // three digits and the NUL make 18. In the key names below, 8, 3 and 1 make 12.
  EXPECT_EQ(GroupApp(0), std::string("VX_ProgramList000", 18));
  EXPECT_EQ(GroupApp(7), std::string("VX_ProgramList007", 18));
  EXPECT_EQ(GroupApp(123), std::string("VX_ProgramList123", 18));
  EXPECT_EQ(GroupApp(999), std::string("VX_ProgramList999", 18));
  EXPECT_EQ(PibKey(12), std::string("PibEntry012", 12));
  EXPECT_EQ(PibKey(1), std::string("PibEntry001", 12));
  EXPECT_EQ(PibKey(976), std::string("PibEntry976", 12));
}

TEST(ProgramListCategories, ProgramCategoriesAreZeroToTwentyButFiveSixEightNine) {
  std::vector<int> accepted;
  // An int counter is needed, since a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int c = 0; c < 256; ++c) {
    if (IsProgramCategory(static_cast<uint8_t>(c))) accepted.push_back(c);
  }
  EXPECT_EQ(accepted,
            (std::vector<int>{0, 1, 2, 3, 4, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
}

// Builds the stored form of a list from (entry number, group number) pairs, records back to back
// in the given order; the other fields keep their defaults.
Bytes List(const std::vector<std::pair<uint16_t, uint16_t>>& entries) {
  Bytes out;
  for (auto [entry, group] : entries) {
    ListEntry e;
    e.entryNumber = entry;
    e.groupNumber = group;
    Bytes b(LIST_ENTRY_SIZE);
    EncodeListEntry(e, b.data());
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// The result is the lowest number from 1 up that no entry uses, whatever the order: {3, 1} gives
// 2, and the duplicate in {1, 1} counts once, also giving 2. An empty list gives 1.
TEST(ProgramListNumbering, FreeEntryNumberIsTheFirstUnused) {
  struct Case {
    std::vector<uint16_t> numbers;
    uint16_t free;
  } const cases[] = {
      {{}, 1}, {{1, 2, 4}, 3}, {{1, 2, 3}, 4}, {{2, 3}, 1}, {{3, 1}, 2}, {{1, 1}, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<uint16_t, uint16_t>> entries;
    for (uint16_t n : c.numbers) entries.push_back({n, 1});
    Bytes list = List(entries);
    EXPECT_EQ(FreeEntryNumber(list.data(), c.numbers.size()), c.free);
  }
  // Only the entry number counts, not the group: {1 of group 2} still uses 1.
  Bytes other = List({{1, 2}});
  EXPECT_EQ(FreeEntryNumber(other.data(), 1), 2);
}

// A handle has the group number in its high half and the entry number in its low half, so {1, 3}
// is 0x00030001. Neighbouring entries here share one half, which a comparison of 16 bits would
// mistake for a match.
TEST(ProgramListNumbering, FindEntryComparesAllThirtyTwoBits) {
  Bytes list = List({{1, 2}, {1, 3}, {0, 3}, {1, 3}});
  EXPECT_EQ(FindEntry(list.data(), 4, 0x00020001), 0);
  EXPECT_EQ(FindEntry(list.data(), 4, 0x00030001), 1) << "the first match";
  EXPECT_EQ(FindEntry(list.data(), 4, 0x00030000), 2);
  EXPECT_EQ(FindEntry(list.data(), 4, 0x00040001), -1);
  EXPECT_EQ(FindEntry(list.data(), 1, 0x00030001), -1) << "only count entries are looked at";
  EXPECT_EQ(FindEntry(list.data(), 0, 0x00020001), -1);
}

// The literal's own NUL serves as the second final NUL: "a\0b\0" has four written bytes and counts
// 5. For "\0\0" the count stops at 2 although the literal holds three NULs. A null list counts 0.
TEST(ProgramListStringLists, LengthCountsBothFinalNuls) {
  EXPECT_EQ(StringListLength(nullptr), 0u);
  EXPECT_EQ(StringListLength("\0\0"), 2u);
  EXPECT_EQ(StringListLength("a\0b\0"), 5u);
  EXPECT_EQ(StringListLength("one\0two\0three\0"), 15u);
}

TEST(ProgramListLayouts, ListEntryBytes) {
  ListEntry e;
  e.entryNumber = 0x0102;
  e.groupNumber = 0x0304;
  e.category = 7;
  e.visibility = 0x83;
  std::strcpy(e.title, "Ab");
  e.title[10] = 'z';  // a byte after the NUL travels as it is
  // Filled with 0xEE so that a byte EncodeListEntry leaves out would differ from the expected
  // zeros.
  Bytes b(LIST_ENTRY_SIZE, 0xEE);
  EncodeListEntry(e, b.data());
  // Numbers are stored low byte first: 0x0102 becomes 02 01. The title starts at byte 6, so
  // title[10] lands at byte 16, the last one spelled out here; the resize adds the zeros up to the
  // full size.
  Bytes expected = HexBytes("0201 0403 07 83 416200 00000000000000 7A");
  expected.resize(LIST_ENTRY_SIZE, 0);
  EXPECT_EQ(ToHex(b), ToHex(expected));
  EXPECT_EQ(ListEntryHandle(b.data()), 0x03040102u);
  EXPECT_EQ(ListEntryNumber(b.data()), 0x0102u);
  EXPECT_EQ(ListEntryCategory(b.data()), 7);
  EXPECT_EQ(ListEntryVisibility(b.data()), 0x83);
  ListEntry back = DecodeListEntry(b.data());
  EXPECT_EQ(back.Handle(), 0x03040102u);
  EXPECT_EQ(back.category, 7);
  EXPECT_EQ(back.visibility, 0x83);
  EXPECT_EQ(std::memcmp(back.title, e.title, LIST_TITLE_SIZE), 0);
  EXPECT_EQ(ListEntryTitleLength(b.data()), 2u);
  // A title field without a NUL in its first 60 bytes counts as 60 long.
  std::memset(b.data() + LIST_TITLE_OFFSET, 'q', LIST_TITLE_SIZE);
  EXPECT_EQ(ListEntryTitleLength(b.data()), 60u);
}

TEST(ProgramListLayouts, WindowSpecBytes) {
  WindowSpec w;
  w.flags = 0x8408;
  w.height = -2;
  w.width = 640;
  w.y = 3;
  w.x = -300;
  w.reserved[7] = 0x55;
  Bytes b(WINDOW_SPEC_SIZE);
  EncodeWindowSpec(w, b.data());
  // Negative values are in two's complement, low byte first: -2 is 0xFFFE, stored FE FF, and -300
  // is 0xFED4, stored D4 FE. The eight reserved bytes follow unchanged.
  EXPECT_EQ(ToHex(b), ToHex(HexBytes("0884 FEFF 8002 0300 D4FE 00000000000000 55")));
  WindowSpec back = DecodeWindowSpec(b.data());
  EXPECT_EQ(back.flags, 0x8408);
  EXPECT_EQ(back.height, -2);
  EXPECT_EQ(back.width, 640);
  EXPECT_EQ(back.y, 3);
  EXPECT_EQ(back.x, -300);
  EXPECT_EQ(back.reserved[7], 0x55);
}

// A DiskPrgRecord "T" with textA "ab" and a list "x\0\0", built by hand.
Bytes SmallDiskPrg() {
  // The header is 58 bytes: 16 up to the visibility, 18 of window, then six spans of 4 bytes, each
  // an offset and a length. The texts follow without gaps: title 58-59, textA 60-62, textList
  // 63-65, 66 bytes in all.
  return HexBytes(
      "FFFF 0100 0000 4449534B50524700 03 01"
      "0800 0000 0000 0000 0000 0000000000000000"
      "3A00 0200"  // title at 58, 2 bytes
      "0000 0000"  // textD absent
      "3C00 0300"  // textA at 60, 3 bytes
      "0000 0000 0000 0000"
      "3F00 0300"  // textList at 63, 3 bytes
      "5400 616200 780000");
}

TEST(ProgramListLayouts, DiskPrgRecordRoundTrip) {
  Bytes rec = SmallDiskPrg();
  ASSERT_EQ(rec.size(), 66u);
  DiskPrgRecord r;
  ASSERT_TRUE(DecodeDiskPrgRecord(rec.data(), 66, &r));
  EXPECT_EQ(r.category, 3);
  EXPECT_EQ(r.visibility, 1);
  EXPECT_EQ(r.window[0], 0x08);
  EXPECT_EQ(r.title.offset, 58);
  EXPECT_EQ(r.textA.length, 3);
  EXPECT_EQ(r.textD.length, 0);
  EXPECT_EQ(r.textList.offset, 63);
  // Encoding the decoded header must give the first 58 bytes again, marker included, so a header
  // field dropped by either side would show.
  Bytes again(DISK_PRG_HEADER_SIZE);
  EncodeDiskPrgHeader(r, again.data());
  EXPECT_EQ(ToHex(again), ToHex(Bytes(rec.begin(), rec.begin() + DISK_PRG_HEADER_SIZE)));
}

// Each row alters one byte of a valid record, or cuts it, so the refusal has a single cause. With
// the title length set to 9 the span ends at 58 + 9 = 67, one past the 66 bytes.
TEST(ProgramListLayouts, DiskPrgRecordRefusals) {
  struct Case {
    const char* what;
    size_t at;  // byte to change (or the length to cut to, for "cut")
    int value;  // -1: cut the record to `at` bytes
  } const cases[] = {
      {"shorter than the header", 57, -1},
      {"title span past the end", 36, 9},       // title length 9 from 58 > 66
      {"textA offset past the end", 42, 0x40},  // 64 + 3 > 66
      {"title without its NUL", 59, 'x'},
      {"title of length 0", 36, 0},
      {"list with one final NUL only", 64, 'y'},
      {"list of one byte", 56, 1},
      {"not marked", 1, 0xFE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes rec = SmallDiskPrg();
    if (c.value < 0) {
      rec.resize(c.at);
    } else {
      rec[c.at] = static_cast<uint8_t>(c.value);
    }
    DiskPrgRecord r;
    EXPECT_FALSE(DecodeDiskPrgRecord(rec.data(), static_cast<uint32_t>(rec.size()), &r));
  }
  EXPECT_TRUE(IsDiskPrgRecord(HexBytes("FFFF").data(), 2)) << "whatever follows";
  EXPECT_FALSE(IsDiskPrgRecord(HexBytes("FF").data(), 1));
  EXPECT_FALSE(IsDiskPrgRecord(HexBytes("FFFE").data(), 2));
}

// An older record: category, visibility, the three fixed texts, window, variable parts.
Bytes Pib190(uint8_t category, const std::string& title, const Bytes& list, const Bytes& textB) {
  // Zero filling gives the fixed texts their NULs. Each text has a field of its own: title from 2,
  // textD from 63, textA from 192, textC from 321.
  Bytes r(PIB190_FIXED_SIZE, 0);
  r[0] = category;
  r[1] = 1;
  std::memcpy(r.data() + 2, title.data(), title.size());
  std::memcpy(r.data() + 63, "dd", 2);
  std::memcpy(r.data() + 192, "aaa", 3);
  std::memcpy(r.data() + 321, "c", 1);
  r[450] = 10;  // x
  r[452] = 20;  // y
  r[454] = 30;  // width
  r[456] = 40;  // height
  r[458] = 0x08;
  r[459] = 0x80;  // flags 0x8008
  r[466] = static_cast<uint8_t>(list.size());
  r[472] = static_cast<uint8_t>(textB.size());
  std::memset(r.data() + 460, 0x77, 6);  // bytes that are not read
  r.insert(r.end(), list.begin(), list.end());
  r.insert(r.end(), textB.begin(), textB.end());
  return r;
}

TEST(ProgramListLayouts, Pib190RecordFieldsAndRefusals) {
  // The list "a\0b" lacks its two final NULs and is still taken: this layout goes by the stored
  // length. The variable parts start at 478 and 478 + 3 = 481, and the record ends at 483.
  Bytes rec = Pib190(2, "Editor", HexBytes("610062"), HexBytes("4242"));
  Pib190Record r;
  ASSERT_TRUE(DecodePib190Record(rec.data(), static_cast<uint32_t>(rec.size()), &r));
  EXPECT_EQ(r.category, 2);
  EXPECT_STREQ(r.title, "Editor");
  EXPECT_STREQ(r.textD, "dd");
  EXPECT_STREQ(r.textA, "aaa");
  EXPECT_STREQ(r.textC, "c");
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 20);
  EXPECT_EQ(r.width, 30);
  EXPECT_EQ(r.height, 40);
  EXPECT_EQ(r.flags, 0x8008);
  EXPECT_EQ(r.textListLength, 3);
  EXPECT_EQ(r.textBLength, 2);
  EXPECT_EQ(r.textListBytes, rec.data() + 478);
  EXPECT_EQ(r.textBBytes, rec.data() + 481);

  EXPECT_FALSE(DecodePib190Record(rec.data(), 482, &r)) << "variable part cut short";
  EXPECT_FALSE(DecodePib190Record(rec.data(), 477, &r)) << "below the fixed part";
  Bytes noNul = rec;
  // Filling the whole field leaves no NUL inside it, and a text running on into the next field is
  // refused.
  std::memset(noNul.data() + 2, 'T', PIB190_TITLE_SIZE);
  EXPECT_FALSE(DecodePib190Record(noNul.data(), static_cast<uint32_t>(noNul.size()), &r));
  noNul = rec;
  std::memset(noNul.data() + 321, 'C', PIB190_TEXT_SIZE);
  EXPECT_FALSE(DecodePib190Record(noNul.data(), static_cast<uint32_t>(noNul.size()), &r));
}

// References are offsets from the start of the buffer, turned into pointers; 0 stands for an
// absent text and gives a null pointer. The title takes bytes 64 to 66 and the list 67 to 69, so a
// length of 66 cuts off the title's NUL and 69 the list's second one.
TEST(ProgramListLayouts, ProgramInfoBufferReferencesAreCheckedOffsets) {
  Bytes b(80, 0);
  b[4] = 3;
  b[5] = 1;
  b[12] = 64;  // title at 64
  std::memcpy(b.data() + 64, "Hi\0", 3);
  b[32] = 67;  // textList at 67
  std::memcpy(b.data() + 67, "x\0\0", 3);
  ProgramInfo info;
  ASSERT_TRUE(DecodeProgramInfo(b.data(), 80, &info));
  EXPECT_STREQ(info.title, "Hi");
  EXPECT_EQ(info.textA, nullptr);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(info.textList), b.data() + 67);
  EXPECT_EQ(info.category, 3);

  EXPECT_FALSE(DecodeProgramInfo(b.data(), 63, &info)) << "shorter than the fixed part";
  EXPECT_FALSE(DecodeProgramInfo(b.data(), 66, &info)) << "title runs past the end";
  EXPECT_FALSE(DecodeProgramInfo(b.data(), 69, &info)) << "list without its second NUL";
  Bytes far = b;
  far[16] = 200;  // textA outside the buffer
  EXPECT_FALSE(DecodeProgramInfo(far.data(), 80, &info));
}

TEST(ProgramListLayouts, TitleRecordsAreReadInsideTheirBuffer) {
  // One 16-byte record with its title reference, 16, in the last four bytes, then "A" and its NUL:
  // 18 bytes. A second record would need bytes 16 to 31.
  Bytes b = HexBytes("02000100 03 01 000000000000 10000000 4100");
  TitleRecord r;
  ASSERT_TRUE(TitleRecordAt(b.data(), 18, 0, &r));
  EXPECT_EQ(r.handle, 0x00010002u);
  EXPECT_EQ(r.category, 3);
  EXPECT_EQ(r.visibility, 1);
  EXPECT_STREQ(r.title, "A");
  EXPECT_FALSE(TitleRecordAt(b.data(), 18, 1, &r)) << "no second record";
  EXPECT_FALSE(TitleRecordAt(b.data(), 17, 0, &r)) << "title's NUL outside";
  b[12] = 18;
  EXPECT_FALSE(TitleRecordAt(b.data(), 18, 0, &r)) << "reference outside";
}

}  // namespace

}  // namespace profkit
