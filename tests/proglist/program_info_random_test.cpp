// Stored description records come from profile files, so FillProgramInfo must stay inside
// both the record and the buffer whatever the bytes say. Random records of both forms,
// many of them nearly sound, against random buffer sizes: the result is always one of the
// documented ones, and a success leaves a buffer that decodes to the record's own texts.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "profile/store/prf_errors.h"
#include "proglist/description_record.h"
#include "proglist/program_info.h"
#include "support/bytes.h"

namespace profkit {

namespace {

struct Gen {
  std::mt19937 rng{20261220};
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : rng() % n; }
  bool Chance(uint32_t percent) { return Below(100) < percent; }
  void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void Fill(Bytes& b) {
    for (auto& x : b) x = Chance(30) ? 0 : static_cast<uint8_t>(Below(256));
  }

  Bytes DiskPrg() {
    Bytes b(Below(160));
    Fill(b);
    if (b.size() >= 2) b[0] = b[1] = 0xFF;
    if (b.size() < DISK_PRG_HEADER_SIZE || !Chance(80)) return b;
    // Plausible spans: packed strings after the header, each ended as a string should be.
    uint32_t at = DISK_PRG_HEADER_SIZE;
    for (size_t slot = 34; slot <= 54; slot += 4) {
      uint32_t room = static_cast<uint32_t>(b.size()) - at;
      uint32_t len = (slot == 34 || Chance(60)) ? Below(room + 2) : 0;
      Put16(b, slot, len == 0 ? 0 : at);
      Put16(b, slot + 2, len);
      if (len != 0 && at + len <= b.size() && Chance(90)) {
        b[at + len - 1] = 0;
        if (slot == 54 && len >= 2) b[at + len - 2] = 0;
      }
      at += std::min(len, room);
    }
    return b;
  }

  Bytes Pib190() {
    Bytes b(PIB190_FIXED_SIZE - 5 + Below(300));
    Fill(b);
    b[0] = static_cast<uint8_t>(Below(7));
    if (b.size() < PIB190_FIXED_SIZE) return b;
    auto end = [&](size_t at, size_t size) {
      if (Chance(90)) b[at + Below(static_cast<uint32_t>(size))] = 0;
    };
    end(2, PIB190_TITLE_SIZE);
    end(63, PIB190_TEXT_SIZE);
    end(192, PIB190_TEXT_SIZE);
    end(321, PIB190_TEXT_SIZE);
    uint32_t rest = static_cast<uint32_t>(b.size()) - PIB190_FIXED_SIZE;
    uint32_t list = Below(rest + 3);
    Put16(b, 466, list);
    Put16(b, 472, Below(rest + 3 - std::min(list, rest)));
    return b;
  }
};

TEST(FillProgramInfoRandom, StaysInsideAndDecodesToTheRecordsTexts) {
  Gen g;
  int filled[2] = {0, 0};
  for (int round = 0; round < 20000; ++round) {
    const bool disk = g.Chance(50);
    Bytes record = disk ? g.DiskPrg() : g.Pib190();
    const uint32_t n = 1 + g.Below(disk ? 200 : 900);
    Bytes buffer(n, 0xAA);
    uint32_t size = n;
    const uint16_t rc =
        FillProgramInfo(record.data(), static_cast<uint32_t>(record.size()), buffer.data(), &size);
    ASSERT_TRUE(rc == 0 || rc == PRF_PL_BAD_FORMAT || rc == PRF_BUFFER_TOO_SMALL) << rc;
    if (rc != 0) continue;
    const bool wasDisk = IsDiskPrgRecord(record.data(), static_cast<uint32_t>(record.size()));
    ASSERT_EQ(wasDisk, disk);
    if (wasDisk) {
      ASSERT_EQ(size, n) << "not changed for a current record";
    } else {
      ASSERT_LE(size, n);
    }
    ProgramInfo info;
    ASSERT_TRUE(DecodeProgramInfo(buffer.data(), size, &info)) << round;
    ASSERT_NE(info.title, nullptr);
    if (wasDisk) {
      const uint16_t off = static_cast<uint16_t>(record[34] | (record[35] << 8));
      EXPECT_EQ(std::string(info.title), std::string(reinterpret_cast<char*>(&record[off])));
    } else {
      EXPECT_EQ(std::string(info.title), std::string(reinterpret_cast<char*>(&record[2])));
      EXPECT_EQ(std::string(info.textC), std::string(reinterpret_cast<char*>(&record[321])));
    }
    ++filled[wasDisk ? 1 : 0];
  }
  // The generator must reach the success paths of both forms, not only the refusals.
  EXPECT_GT(filled[0], 500);
  EXPECT_GT(filled[1], 500);
}

}  // namespace

}  // namespace profkit
