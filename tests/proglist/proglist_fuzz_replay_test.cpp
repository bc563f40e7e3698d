// Runs the program list's fuzz entry point (fuzz/proglist_records_fuzz.cpp) over generated
// inputs in the ordinary build, so that the sanitizer build covers it in every test run:
// random bytes, and sound root lists, group lists and description records of both stored
// forms with a few bytes, lengths or offsets overwritten. About one input in five also
// runs the operations on a profile file built from it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "proglist/description_record.h"
#include "proglist/list_entry.h"
#include "proglist/program_info.h"
#include "support/bytes.h"
#include "tests/support/engine_inside.h"

using namespace profkit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

struct Gen {
  std::mt19937 rng{4353};
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : rng() % n; }
  bool Chance(uint32_t percent) { return Below(100) < percent; }
  static void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  std::string Title() {
    std::string t;
    const uint32_t n = Chance(10) ? 61 : Below(12);
    for (uint32_t i = 0; i < n; ++i) t += static_cast<char>('A' + Below(26));
    if (Chance(10)) t = "Main";
    return t;
  }

  // entries ListEntry records (entry numbers from first, all of group g), maybe a tail.
  Bytes List(uint16_t g, uint16_t first, uint32_t entries) {
    Bytes out;
    for (uint32_t i = 0; i < entries; ++i) {
      Bytes e(LIST_ENTRY_SIZE, 0);
      Put16(e, 0, Chance(10) ? Below(5) : first + i);
      Put16(e, 2, Chance(5) ? Below(1200) : g);
      e[4] = static_cast<uint8_t>(first == 0 ? (Chance(80) ? 5 : Below(256)) : Below(22));
      e[5] = static_cast<uint8_t>(Chance(20) ? Below(4) : 0);
      const std::string t = Title();
      std::memcpy(e.data() + LIST_TITLE_OFFSET, t.data(), std::min<size_t>(t.size(), 61));
      out.insert(out.end(), e.begin(), e.end());
    }
    if (Chance(20)) out.resize(out.size() + Below(LIST_ENTRY_SIZE), 0x5A);
    return out;
  }

  Bytes DiskPrg() {
    Bytes r(DISK_PRG_HEADER_SIZE, 0);
    r[0] = r[1] = 0xFF;
    r[2] = 1;
    std::memcpy(r.data() + 6, "DISKPRG", 8);
    r[14] = static_cast<uint8_t>(Below(21));
    for (size_t i = 16; i < 34; ++i) r[i] = static_cast<uint8_t>(Chance(50) ? 0 : rng());
    for (size_t slot = 34; slot <= 54; slot += 4) {
      if (slot != 34 && Chance(40)) continue;
      std::string t = Title();
      t.push_back('\0');
      if (slot == 54) t.push_back('\0');
      Put16(r, slot, static_cast<uint32_t>(r.size()));
      Put16(r, slot + 2, static_cast<uint32_t>(t.size()));
      r.insert(r.end(), t.begin(), t.end());
    }
    return r;
  }

  Bytes Pib190() {
    Bytes r(PIB190_FIXED_SIZE, 0);
    r[0] = static_cast<uint8_t>(Chance(90) ? Below(5) : Below(256));
    r[1] = static_cast<uint8_t>(Below(4));
    for (size_t at : {size_t{2}, size_t{63}, size_t{192}, size_t{321}}) {
      const std::string t = Title();
      std::memcpy(r.data() + at, t.data(), std::min<size_t>(t.size(), at == 2 ? 60 : 128));
    }
    for (size_t i = 450; i < 460; ++i) r[i] = static_cast<uint8_t>(rng());
    const uint32_t list = Below(8), textB = Below(8);
    Put16(r, 466, list);
    Put16(r, 472, textB);
    for (uint32_t i = 0; i < list + textB; ++i) r.push_back(Chance(30) ? 0 : 'a' + Below(26));
    return r;
  }

  void Mutate(Bytes& b) {
    const uint32_t edits = Below(4);
    for (uint32_t e = 0; e < edits && !b.empty(); ++e) {
      const size_t at = Below(static_cast<uint32_t>(b.size()));
      switch (Below(4)) {
        case 0:
          b[at] = static_cast<uint8_t>(rng());
          break;
        case 1:  // a 16-bit offset or length pointing anywhere near the record
          if (at + 2 <= b.size()) Put16(b, at, Below(static_cast<uint32_t>(b.size()) + 80));
          break;
        case 2:
          b.resize(at);
          break;
        default:
          b[at] = 0;
          break;
      }
    }
  }
};

Bytes Input(uint8_t mode, uint16_t n, const Bytes& root, const Bytes& group, const Bytes& record) {
  Bytes in = {mode,
              static_cast<uint8_t>(n),
              static_cast<uint8_t>(n >> 8),
              static_cast<uint8_t>(root.size()),
              static_cast<uint8_t>(root.size() >> 8),
              static_cast<uint8_t>(group.size()),
              static_cast<uint8_t>(group.size() >> 8)};
  for (const Bytes* part : {&root, &group, &record})
    in.insert(in.end(), part->begin(), part->end());
  return in;
}

TEST(ProgramListFuzzReplay, EntryPointOverGeneratedInputs) {
  Gen g;
  int filled[2] = {0, 0};  // older, current
  for (int i = 0; i < 400; ++i) {
    Bytes b(7 + g.Below(700));
    for (auto& x : b) x = static_cast<uint8_t>(g.rng());
    b[0] &= 0xFE;  // the decoders only
    LLVMFuzzerTestOneInput(b.data(), b.size());
  }
  for (int i = 0; i < 1500; ++i) {
    const uint16_t groupNumber = static_cast<uint16_t>(1 + g.Below(4));
    Bytes root = g.List(groupNumber, 0, g.Below(4));
    if (!root.empty() && root.size() >= 4) Gen::Put16(root, 2, groupNumber);
    Bytes group = g.List(groupNumber, 1, g.Below(4));
    Bytes record = g.Chance(50) ? g.DiskPrg() : g.Pib190();
    g.Mutate(record);
    if (g.Chance(30)) g.Mutate(g.Chance(50) ? root : group);
    const uint16_t n = static_cast<uint16_t>(g.Chance(50) ? record.size() + 6 : g.Below(1200));
    const uint8_t mode = g.Chance(20) ? 1 : 0;
    const Bytes in = Input(mode, n, root, group, record);
    LLVMFuzzerTestOneInput(in.data(), in.size());
    // How many of the records are read in whole, per form.
    Bytes buffer(n == 0 ? 1 : n);
    uint32_t size = n;
    if (n != 0 && FillProgramInfo(record.data(), static_cast<uint32_t>(record.size()),
                                  buffer.data(), &size) == PRF_OK) {
      ++filled[IsDiskPrgRecord(record.data(), static_cast<uint32_t>(record.size())) ? 1 : 0];
    }
  }
  ResetProfileService();
  // The generator must reach the success paths of both forms, not only the refusals.
  EXPECT_GT(filled[0], 150);
  EXPECT_GT(filled[1], 150);
}

}  // namespace
