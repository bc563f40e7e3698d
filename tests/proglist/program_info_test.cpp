// Description records: the DiskPrgRecord WriteProgramInfo stores, byte for byte; the buffer
// ReadProgramInfo fills from either stored form, byte for byte; the buffer-size edges; and
// every failure result.
#include "proglist/program_info.h"

#include <cstring>
#include <string>

#include "host/host_fault.h"
#include "proglist_fixture.h"

namespace profkit {

namespace {

constexpr char kApp[] = "VX_ProgramList001";
constexpr char kKey[] = "PibEntry001";

// Both helpers work on the single entry kApp/kKey, so a test stores a record there first, through
// WriteProgramInfo or Put, and then reads it back through either of them.
class ProgramInfoTest : public ProgramListTest {
 protected:
  // Reads kApp/kKey into a buffer of n bytes first filled with 0xAA.
  uint16_t Read(uint32_t n, Bytes* buffer, uint32_t* size = nullptr) {
    // The 0xAA filling is what lets tests tell a byte written as 0 from a byte left alone. Since
    // each call refills the buffer, nothing from an earlier read can satisfy a later check.
    buffer->assign(n, 0xAA);
    uint32_t cell = n;
    uint16_t rc = ReadProgramInfo(p, kApp, kKey, buffer->data(), &cell);
    if (size != nullptr) *size = cell;
    return rc;
  }
  // A null buffer with a cell of 0 asks for the size. The answer is the stored length plus 6,
  // because the current form's 58-byte header becomes a 64-byte fixed part in the buffer.
  uint32_t SizeQuery() {
    uint32_t cell = 0;
    EXPECT_EQ(ReadProgramInfo(p, kApp, kKey, nullptr, &cell), 0u);
    return cell;
  }
};

// Every field set, two of the window's reserved bytes too.
ProgramInfo FullInfo() {
  ProgramInfo info;
  info.category = 3;
  info.visibility = 1;
  info.title = "Ed";
  info.textA = "A1";
  info.textB = "b";
  info.textC = "cc";
  info.textD = "ddd";
  // A text list ends at an empty string, so the literal's own NUL is needed as the second final
  // one: 5 bytes in all.
  info.textList = "x\0y\0";  // with the literal's NUL: x, NUL, y, NUL, NUL
  info.window.flags = 0x8000;
  info.window.height = 4;
  info.window.width = 3;
  info.window.y = 2;
  info.window.x = 1;
  info.window.reserved[0] = 9;
  return info;
}

// Texts are packed from offset 58 as title, textA, textD, textB, textC, textList, while the
// offset/length pairs before them stand in another order: title, textD, textA, textB, textC,
// textList. Lengths count the NULs, so "Ed" has length 3 and textA starts at 58 + 3 = 61.
const Bytes kFullRecord = HexBytes(
    "FFFF 0100 0000 4449534B50524700 03 01"      // marks, 1, 0, tag, category, visibility
    "0080 0400 0300 0200 0100 0900000000000000"  // window copied unchanged
    "3A00 0300"                                  // title at 58
    "4000 0400"                                  // textD at 64
    "3D00 0300"                                  // textA at 61
    "4400 0200"                                  // textB at 68
    "4600 0300"                                  // textC at 70
    "4900 0500"                                  // textList at 73
    "456400 413100 64646400 6200 636300 7800790000");

TEST_F(ProgramInfoTest, AFullRecordHasTheseBytesAndReadsBackInItsOwnOrder) {
  const ProgramInfo info = FullInfo();
  // 58 header bytes plus texts of 3, 3, 4, 2, 3 and 5 bytes make 78. The read buffer needs 64 + 20
  // = 84.
  EXPECT_EQ(ProgramRecordSize(info), 78u);
  ASSERT_EQ(WriteProgramInfo(p, kApp, kKey, info), 0u);
  EXPECT_EQ(ToHex(Value(kApp, kKey)), ToHex(kFullRecord));

  EXPECT_EQ(SizeQuery(), 84u);
  Bytes buffer;
  uint32_t size = 0;
  ASSERT_EQ(Read(84, &buffer, &size), 0u);
  EXPECT_EQ(size, 84u) << "not changed for a current record";
  // The buffer packs its texts as title, textA, textB, textC, textD, textList from offset 64, with
  // 4-byte offsets in that same order from byte 12. textD therefore moves behind textC: 64, 67,
  // 70, 72, 75, 79.
  EXPECT_EQ(ToHex(buffer),
            ToHex(HexBytes("AAAAAAAA 03 01 000000000000"  // length field left alone
                           "40000000 43000000 46000000 48000000 4B000000 4F000000"
                           "0080 0400 0300 0200 0100 0900000000000000"
                           "00000000000000000000"
                           "456400 413100 6200 636300 64646400 7800790000")));

  // Read, decoded and written back: the same bytes.
  ProgramInfo back;
  ASSERT_TRUE(DecodeProgramInfo(buffer.data(), 84, &back));
  // The buffer holds textD in a different place than the record does, so equal bytes here show
  // that the writer restores the stored order itself.
  ASSERT_EQ(WriteProgramInfo(p, kApp, "PibEntry002", back), 0u);
  EXPECT_EQ(ToHex(Value(kApp, "PibEntry002")), ToHex(kFullRecord));
}

TEST_F(ProgramInfoTest, ATitleOnlyRecordAndTheBufferSizeEdges) {
  ProgramInfo info;
  info.title = "Main";
  ASSERT_EQ(WriteProgramInfo(p, kApp, kKey, info), 0u);
  Bytes stored = Value(kApp, kKey);
  // 58 header bytes and "Main" with its NUL. Each absent text keeps a zero offset and a zero
  // length and takes no room.
  ASSERT_EQ(stored.size(), 63u);
  EXPECT_EQ(ToHex(stored),
            ToHex(Concat({HexBytes("FFFF 0100 0000 4449534B50524700 00 00"), Bytes(18, 0),
                          HexBytes("3A00 0500"), Bytes(20, 0), HexBytes("4D61696E00")})));
  EXPECT_EQ(SizeQuery(), 69u);

  Bytes buffer;
  ASSERT_EQ(Read(69, &buffer), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data() + 64)), "Main");
  EXPECT_EQ(buffer[12], 64);

  // One byte short of 64 + 5 = 69: the 64-byte fixed part fits, the title does not.
  EXPECT_EQ(Read(68, &buffer), PRF_BUFFER_TOO_SMALL);
  EXPECT_EQ(buffer[12], 0) << "the fixed part was written before the title did not fit";
  // 63 bytes cannot hold even the fixed part, so this refusal comes before any byte is written.
  EXPECT_EQ(Read(63, &buffer), PRF_BUFFER_TOO_SMALL);
  EXPECT_EQ(buffer, Bytes(63, 0xAA)) << "nothing copied";
}

TEST_F(ProgramInfoTest, StringListsAreStoredWithBothFinalNuls) {
  struct Case {
    const char* list;
    uint16_t stored;
  } const cases[] = {{"\0", 2}, {"a\0b\0", 5}, {"long\0", 6}, {nullptr, 0}};
  for (const Case& c : cases) {
    ProgramInfo info;
    info.title = "T";
    info.textList = c.list;
    ASSERT_EQ(WriteProgramInfo(p, kApp, kKey, info), 0u);
    Bytes r = Value(kApp, kKey);
    // Bytes 54-55 hold the list's offset and 56-57 its length. With the title "T" taking 2 bytes,
    // the list starts at 58 + 2 = 60; a null list stores 0 for both, unlike an empty list, which
    // stores two NULs.
    EXPECT_EQ(r[56] | (r[57] << 8), c.stored);
    EXPECT_EQ(r.size(), 58u + 2 + c.stored);
    EXPECT_EQ(r[54] | (r[55] << 8), c.stored == 0 ? 0 : 60);
  }
}

// An older record, as the model test builds it: category, visibility 1, title, textD "dd",
// textA "aaa", textC "c", x 10, y 20, width 30, height 40, flags 0x8008, then the variable
// parts.
Bytes Pib190(uint8_t category, const std::string& title, const Bytes& list, const Bytes& textB,
             size_t fixedTextLength = 0) {
  Bytes r(PIB190_FIXED_SIZE, 0);
  r[0] = category;
  r[1] = 1;
  // The title field is bytes 2 to 62, so a title may have at most 60 characters if a NUL is to
  // remain after it.
  std::memcpy(r.data() + 2, title.data(), title.size());
  if (fixedTextLength == 0) {
    std::memcpy(r.data() + 63, "dd", 2);
    std::memcpy(r.data() + 192, "aaa", 3);
    std::memcpy(r.data() + 321, "c", 1);
  } else {
    // Each of these three fields is 129 bytes (63 to 191, 192 to 320, 321 to 449). A length of 128
    // fills all but the last byte, which stays 0 and ends the text.
    std::memset(r.data() + 63, 'd', fixedTextLength);
    std::memset(r.data() + 192, 'a', fixedTextLength);
    std::memset(r.data() + 321, 'c', fixedTextLength);
  }
  r[450] = 10;
  r[452] = 20;
  r[454] = 30;
  r[456] = 40;
  r[458] = 0x08;
  r[459] = 0x80;
  // Nonzero on purpose: these six bytes must not show up in the buffer, where the window's
  // reserved bytes are expected to be 0.
  std::memset(r.data() + 460, 0x77, 6);
  // Only the low byte of each length is set, so list and textB must stay under 256 bytes here. The
  // list comes first in the variable part, then textB.
  r[466] = static_cast<uint8_t>(list.size());
  r[472] = static_cast<uint8_t>(textB.size());
  r.insert(r.end(), list.begin(), list.end());
  r.insert(r.end(), textB.begin(), textB.end());
  return r;
}

TEST_F(ProgramInfoTest, AnOlderRecordFillsTheBufferInItsOwnOrder) {
  Put(kApp, kKey, Pib190(2, "Editor", HexBytes("610062"), HexBytes("4242")));
  EXPECT_EQ(SizeQuery(), 478u + 5 + 6);
  Bytes buffer;
  // An older record needs a buffer of at least its 478 fixed bytes, although only 88 end up used;
  // one byte less gives the format error, not the too-small one.
  EXPECT_EQ(Read(477, &buffer), PRF_PL_BAD_FORMAT);
  uint32_t size = 0;
  ASSERT_EQ(Read(478, &buffer, &size), 0u);
  EXPECT_EQ(size, 88u) << "the bytes used";
  buffer.resize(88);
  // The window fields are turned round: the record has x, y, width, height, flags, the buffer
  // flags, height, width, y, x. Texts follow as title, textA, textC, textD, list, textB, so
  // textB's offset, 0x55 = 85, is the largest.
  EXPECT_EQ(ToHex(buffer),
            ToHex(HexBytes("AAAAAAAA 02 01 AAAAAAAAAAAA"  // 0-3 and 6-11 not written
                           "40000000 47000000 55000000 4B000000 4D000000 50000000"
                           "0880 2800 1E00 1400 0A00 0000000000000000"
                           "AAAAAAAAAAAAAAAAAAAA"  // 54-63 not written
                           "456469746F7200 61616100 6300 646400"
                           "6100620000"  // the list got its two final NULs
                           "424200")));  // textB its NUL
}

TEST_F(ProgramInfoTest, OlderRecordVariants) {
  struct Case {
    const char* what;
    uint8_t category;
    Bytes list, textB;
    uint16_t result;
    uint32_t used;  // for a result of 0
    bool listAbsent, textBAbsent;
  } const cases[] = {
      {"category 4", 4, {}, {}, 0, 64 + 2 + 4 + 2 + 3, true, true},
      {"category 5", 5, {}, {}, PRF_PL_BAD_FORMAT, 0, true, true},
      {"category 255", 255, {}, {}, PRF_PL_BAD_FORMAT, 0, true, true},
      {"list starting with NUL", 0, HexBytes("0061"), {}, 0, 75, true, true},
      {"list already ended", 0, HexBytes("610000"), {}, 0, 75 + 3, false, true},
      {"list of one byte", 0, HexBytes("61"), {}, 0, 75 + 3, false, true},
      {"textB with its NUL", 0, {}, HexBytes("4200"), 0, 75 + 2, true, false},
      {"textB of one NUL", 0, {}, HexBytes("00"), 0, 75 + 1, true, false},
  };
  // The texts common to all cases use 64 + 2 ("T") + 4 ("aaa") + 2 ("c") + 3 ("dd") = 75 bytes. A
  // list is topped up to two final NULs, so "a" costs 3 bytes with or without them stored; one
  // that begins with NUL counts as absent, whereas a textB of one NUL is present and empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(kApp, kKey, Pib190(c.category, "T", c.list, c.textB));
    Bytes buffer;
    uint32_t size = 0;
    ASSERT_EQ(Read(600, &buffer, &size), c.result);
    if (c.result != 0) continue;
    EXPECT_EQ(size, c.used);
    ProgramInfo info;
    ASSERT_TRUE(DecodeProgramInfo(buffer.data(), size, &info));
    EXPECT_EQ(info.textList == nullptr, c.listAbsent);
    EXPECT_EQ(info.textB == nullptr, c.textBAbsent);
    EXPECT_STREQ(info.title, "T");
    EXPECT_STREQ(info.textC, "c");
    EXPECT_EQ(info.window.flags, 0x8008);
    EXPECT_EQ(info.window.x, 10);
    EXPECT_EQ(info.window.height, 40);
  }
}

TEST_F(ProgramInfoTest, AnOlderRecordWithLongTextsNeedsMoreThanTheSizeQuerySays) {
  Put(kApp, kKey, Pib190(1, std::string(60, 'T'), {}, {}, 128));
  const uint32_t asked = SizeQuery();
  // The query answers 478 + 6 = 484, but the full texts need 64 + 61 + 3 * 129 = 512. A caller
  // that allocates just what the query says can still get PRF_BUFFER_TOO_SMALL.
  EXPECT_EQ(asked, 484u);
  Bytes buffer;
  EXPECT_EQ(Read(asked, &buffer), PRF_BUFFER_TOO_SMALL);
  uint32_t size = 0;
  EXPECT_EQ(Read(64 + 61 + 3 * 129, &buffer, &size), 0u);
  EXPECT_EQ(size, 512u);
}

TEST_F(ProgramInfoTest, ReadFailures) {
  Bytes buffer(100);
  uint32_t size = 0;
  EXPECT_EQ(ReadProgramInfo(p, kApp, kKey, nullptr, &size), PROGRAM_INFO_MISSING);
  size = 100;
  EXPECT_EQ(ReadProgramInfo(p, kApp, kKey, buffer.data(), &size), PROGRAM_INFO_MISSING);
  EXPECT_EQ(ReadProgramInfo(p, kApp, kKey, buffer.data(), nullptr), PRF_INVALID_PARAMETER);

  // A zero-length value is still a stored value, so the key now exists: the size query succeeds
  // with 0 + 6, and only the real read reports the empty record.
  ASSERT_EQ(WriteProfileData(p, kApp, kKey, "", 0), 1u);
  size = 0;
  EXPECT_EQ(ReadProgramInfo(p, kApp, kKey, nullptr, &size), 0u);
  EXPECT_EQ(size, 6u) << "size query of an empty record";
  size = 100;
  EXPECT_EQ(ReadProgramInfo(p, kApp, kKey, buffer.data(), &size), PRF_PL_EMPTY_RECORD);

  // Records this system never writes are refused, not followed.
  Bytes shortDisk = HexBytes("FFFF 0100");
  // The leading FFFF marks the current form, but 4 bytes are far short of its 58-byte header.
  Put(kApp, kKey, shortDisk);
  EXPECT_EQ(ReadProgramInfo(p, kApp, kKey, buffer.data(), &size), PRF_PL_BAD_FORMAT);
  ProgramInfo info;
  info.title = "Main";
  ASSERT_EQ(WriteProgramInfo(p, kApp, kKey, info), 0u);
  Bytes bad = Value(kApp, kKey);
  // The title starts at 58, so a length of 40 would end at 98 in a record of 63 bytes.
  bad[36] = 40;  // title length past the end
  Put(kApp, kKey, bad);
  EXPECT_EQ(ReadProgramInfo(p, kApp, kKey, buffer.data(), &size), PRF_PL_BAD_FORMAT);
  Bytes older = Pib190(0, "T", HexBytes("6100"), {});
  older.pop_back();  // one byte short of its list
  Put(kApp, kKey, older);
  Bytes big(600);
  // Large enough for the 478-byte minimum, so the refusal can only come from the record and not
  // from the buffer size.
  size = 600;
  EXPECT_EQ(ReadProgramInfo(p, kApp, kKey, big.data(), &size), PRF_PL_BAD_FORMAT);

  // A sound record again, so that the failed allocation is the only reason left for the read to
  // fail.
  ASSERT_EQ(WriteProgramInfo(p, kApp, kKey, info), 0u);
  HostFaultArm(HostFaultOp::kAllocate, 1, HostFaultKind::kFail);
  EXPECT_EQ(ReadProgramInfo(p, kApp, kKey, buffer.data(), &size), PRF_PL_NO_MEMORY);
  HostFaultReset();
}

TEST_F(ProgramInfoTest, WriteFailuresLeaveTheStoredRecord) {
  ProgramInfo info;
  info.title = "Main";
  ASSERT_EQ(WriteProgramInfo(p, kApp, kKey, info), 0u);
  // Compared once, after all the refused writes below; the record they try to store differs from
  // this one, so any write that got through would show.
  const Bytes before = Value(kApp, kKey);
  ProgramInfo changed = FullInfo();

  HostFaultArm(HostFaultOp::kAllocate, 1, HostFaultKind::kFail);
  EXPECT_EQ(WriteProgramInfo(p, kApp, kKey, changed), PRF_PL_NO_MEMORY);
  HostFaultReset();

  HostFaultSetFreeSpace(10);  // no room for the value: the profile write is refused
  EXPECT_EQ(WriteProgramInfo(p, kApp, kKey, changed), PRF_PL_WRITE_FAILED);
  HostFaultSetFreeSpace(std::nullopt);

  ProgramInfo noTitle = changed;
  noTitle.title = nullptr;
  EXPECT_EQ(WriteProgramInfo(p, kApp, kKey, noTitle), PRF_PL_BAD_POINTER);

  // A record past a stored value's 65535 bytes cannot be stored.
  const std::string huge(65500, 'h');
  ProgramInfo tooLong = changed;
  tooLong.textA = huge.c_str();
  // textA's 3 bytes give way to 65501, making 65576, which is 41 over the limit. The size is
  // reported in full and does not wrap at 16 bits.
  EXPECT_EQ(ProgramRecordSize(tooLong), 78u - 3 + 65501);
  EXPECT_EQ(WriteProgramInfo(p, kApp, kKey, tooLong), PRF_PL_WRITE_FAILED);

  // Without a key the write would delete the group's application: refused.
  EXPECT_EQ(WriteProgramInfo(p, kApp, nullptr, changed), PRF_INVALID_PARAMETER);
  EXPECT_EQ(Value(kApp, kKey), before);
}

}  // namespace

}  // namespace profkit
