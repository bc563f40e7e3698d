// Convert against classic images worked out by hand, its refusals, its output bound, and a
// deterministic run over thousands of random and mutated inputs.
#include "prfdown/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "newer_input.h"

namespace profkit {

namespace {

NlsInfo SingleByte() {
  return NlsInfo{};
}

// Lead bytes 0x81-0x9F and 0xE0-0xFC.
NlsInfo DoubleByte() {
  NlsInfo nls;
  nls.codePage = 932;
  nls.leadRanges[0] = 0x81;
  nls.leadRanges[1] = 0x9F;
  nls.leadRanges[2] = 0xE0;
  nls.leadRanges[3] = 0xFC;
  nls.doubleByte = static_cast<uint16_t>(0x81 | 0x9F << 8);
  return nls;
}

// Converts through the streaming path with tiny pieces, so that every record straddles
// reads and writes and links are set after their piece was written, into a file held in
// memory; returns the file, or empty on refusal.
Bytes ConvertStreamed(const NlsInfo& nls, const Bytes& in, uint32_t readPiece, size_t writePiece,
                      ConvertReport* report, size_t* latePatches = nullptr) {
  Bytes window(readPiece + CONVERT_MAX_NEED);
  Bytes buffer(2 * writePiece + CONVERT_MAX_CLAIM);
  size_t readAt = 0;
  InputWindow w;
  InitInputWindow(&w, window.data(), window.size(), readPiece, in.size(),
                  [&](uint8_t* room, uint32_t n, uint32_t* got) {
                    *got = static_cast<uint32_t>(std::min<size_t>(n, in.size() - readAt));
                    std::copy_n(in.begin() + static_cast<long>(readAt), *got, room);
                    readAt += *got;
                    return HOST_OK;
                  });
  Bytes file;
  std::vector<uint32_t> pieces;
  OutputPieces o;
  InitOutputPieces(
      &o, buffer.data(), buffer.size(), writePiece,
      [&](const uint8_t* bytes, uint32_t n, uint32_t* stored) {
        pieces.push_back(n);
        file.insert(file.end(), bytes, bytes + n);
        *stored = n;
        return HOST_OK;
      },
      [&](uint64_t offset, const uint8_t* bytes, uint32_t n, uint32_t* stored) {
        // A link is patched only where its piece was already written.
        EXPECT_LE(offset + n, file.size());
        if (latePatches != nullptr) ++*latePatches;
        std::copy_n(bytes, n, file.begin() + static_cast<long>(offset));
        *stored = n;
        return HOST_OK;
      });
  bool ok = ConvertStream(nls, &w, &o, report);
  if (!ok) return {};
  EXPECT_TRUE(FinishOutput(&o));
  EXPECT_EQ(file.size(), OutputEnd(o));
  // Pieces are whole and in order; only the last may be shorter.
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i + 1 < pieces.size()) {
      EXPECT_EQ(pieces[i], writePiece);
    } else {
      EXPECT_LE(pieces[i], writePiece);
    }
  }
  return file;
}

// Converts into a heap buffer of exactly the bound, so that any overrun meets the
// sanitizer's redzone, and returns the output cut to its length (empty on refusal). The
// same input converted in small pieces must give the same result.
Bytes ConvertAll(const NlsInfo& nls, const Bytes& in, ConvertReport* report = nullptr) {
  Bytes out(ConvertBound(in.size()), 0xEE);
  ConvertReport apart;
  uint32_t n = Convert(nls, in.data(), in.size(), out.data(), out.size(), &apart);
  out.resize(n);

  for (auto [readPiece, writePiece] : {std::pair<uint32_t, size_t>{7, 13}, {64, 1}, {1, 4096}}) {
    ConvertReport streamed;
    Bytes file = ConvertStreamed(nls, in, readPiece, writePiece, &streamed);
    EXPECT_EQ(ToHex(file), ToHex(out))
        << "streamed in pieces of " << readPiece << "/" << writePiece;
    EXPECT_EQ(streamed.fault, apart.fault);
    EXPECT_EQ(streamed.offset, apart.offset);
  }
  if (report != nullptr) *report = apart;
  return out;
}

struct GoldenCase {
  const char* name;
  bool doubleByte;
  Bytes input;
  const char* classicHex;
};

class ConvertGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(ConvertGolden, MatchesTheHandMadeImage) {
  const GoldenCase& c = GetParam();
  ConvertReport report;
  Bytes out = ConvertAll(c.doubleByte ? DoubleByte() : SingleByte(), c.input, &report);
  EXPECT_EQ(report.fault, ConvertFault::kNone);
  EXPECT_EQ(ToHex(out), ToHex(HexBytes(c.classicHex)));
  std::vector<ClassicApp> apps;
  EXPECT_EQ(ReadConverted(out, &apps), "");
}

INSTANTIATE_TEST_SUITE_P(
    Images, ConvertGolden,
    ::testing::Values(
        GoldenCase{"MagicOnly", false, NewerInput{}.bytes,
                   "FFFFFFFF 00000000 14000000 00000000 00000000"},
        GoldenCase{"OneAppWithoutKeys", false, NewerInput{}.App("A").bytes,
                   "FFFFFFFF 14000000 2B000000 00000000 00000000"
                   "00000000 00000000 00000000 0200 0200 28000000"  // @20 nextApp firstKey
                   "4100 00"},                                      // @40 "A", NUL, padding
        GoldenCase{"TwoAppsWithKeys", false,
                   NewerInput{}
                       .App("ab")
                       .Key("k", std::string("v\0", 2))
                       .Key("kk", "xyz")
                       .App("c")
                       .Key("z", "1")
                       .bytes,
                   "FFFFFFFF 14000000 9B000000 00000000 00000000"
                   "68000000 2C000000 00000000 0300 0300 28000000"            // @20 app "ab"
                   "616200 00"                                                // @40
                   "49000000 00000000 0200 0200 44000000 0200 0200 47000000"  // @44 key "k"
                   "6B00 00 7600"                                             // @68
                   "00000000 00000000 0300 0300 61000000 0300 0300 65000000"  // @73 key "kk"
                   "6B6B00 00 78797A"                                         // @97
                   "00000000 7F000000 00000000 0200 0200 7C000000"            // @104 app "c"
                   "6300 00"                                                  // @124
                   "00000000 00000000 0200 0200 97000000 0100 0100 9A000000"  // @127 key "z"
                   "7A00 00 31"},                                             // @151
        // "n" carries no value bytes although its length says 5; "m" has a value of 0 bytes.
        // Both get an empty value without a value block, and the record after each is read
        // from where it really starts.
        GoldenCase{"KeysWithoutValueBytes", false,
                   NewerInput{}.App("a").KeyNoData("n", 5).Key("m", "").Key("o", "hi").bytes,
                   "FFFFFFFF 14000000 7E000000 00000000 00000000"
                   "00000000 2B000000 00000000 0200 0200 28000000"            // @20 app "a"
                   "6100 00"                                                  // @40
                   "46000000 00000000 0200 0200 43000000 0000 0000 00000000"  // @43 key "n"
                   "6E00 00"                                                  // @67
                   "61000000 00000000 0200 0200 5E000000 0000 0000 00000000"  // @70 key "m"
                   "6D00 00"                                                  // @94
                   "00000000 00000000 0200 0200 79000000 0200 0200 7C000000"  // @97 key "o"
                   "6F00 00 6869"},                                           // @121
        // Double-byte characters are kept whole: the key's, and the application's whose
        // second byte is the NUL of the record (a lead byte before the NUL slot).
        GoldenCase{"DoubleByteNamesKeptWhole", true,
                   NewerInput{}.App(Text("a\x81"), 0x00).Key(Bytes{0x82, 0xA0}, Text("Z")).bytes,
                   "FFFFFFFF 14000000 49000000 00000000 00000000"
                   "00000000 2C000000 00000000 0300 0300 28000000"            // @20
                   "618100 00"                                                // @40 "a" 81 00
                   "00000000 00000000 0300 0300 44000000 0100 0100 48000000"  // @44
                   "82A000 00 5A"},                                           // @68
        // A NUL inside the name ends the copy; the rest of the name's room stays 0, also
        // where the record's NUL slot holds something else.
        GoldenCase{"EmbeddedNulEndsTheName", false,
                   NewerInput{}.App(Text(std::string("x\0y", 3))).bytes,
                   "FFFFFFFF 14000000 2D000000 00000000 00000000"
                   "00000000 00000000 00000000 0400 0400 28000000"
                   "78000000 00"},
        GoldenCase{"EmbeddedNulBeforeAFilledNulSlot", false,
                   NewerInput{}.App(Text(std::string("x\0y", 3)), 'z').bytes,
                   "FFFFFFFF 14000000 2D000000 00000000 00000000"
                   "00000000 00000000 00000000 0400 0400 28000000"
                   "78000000 00"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
  const char* name;
  Bytes input;
  ConvertFault fault;
  uint64_t offset;
};

class ConvertRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ConvertRefuses, WithTheReasonAndPlace) {
  const RefusalCase& c = GetParam();
  ConvertReport report;
  Bytes out = ConvertAll(SingleByte(), c.input, &report);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(report.fault, c.fault);
  EXPECT_EQ(report.offset, c.offset);
}

Bytes Cut(Bytes b, size_t drop) {
  b.resize(b.size() - drop);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ConvertRefuses,
    ::testing::Values(
        RefusalCase{"Empty", {}, ConvertFault::kBadMagic, 0},
        RefusalCase{"ShortMagic", {0xDD, 0xCC, 0xBB}, ConvertFault::kBadMagic, 0},
        RefusalCase{"ClassicFile", HexBytes("FFFFFFFF 00000000 14000000 00000000 00000000"),
                    ConvertFault::kBadMagic, 0},
        RefusalCase{"KeyFirst", NewerInput{}.Key("k", "v").bytes, ConvertFault::kWrongTag, 4},
        RefusalCase{"OtherTagAfterApp", NewerInput{}.App("a").Raw(Text("JUNK")).bytes,
                    ConvertFault::kWrongTag, 26},
        RefusalCase{"OtherTagAfterKey", NewerInput{}.App("a").Key("k", "").Word(0).bytes,
                    ConvertFault::kWrongTag, 56},
        RefusalCase{"TagCutShort", NewerInput{}.App("a").Raw(Text("AP")).bytes,
                    ConvertFault::kTruncated, 26},
        RefusalCase{"AppFixedPartCut", Cut(NewerInput{}.App("abc").bytes, 9),
                    ConvertFault::kTruncated, 4},
        RefusalCase{"AppNameCut", Cut(NewerInput{}.App("abc").bytes, 1), ConvertFault::kTruncated,
                    4},
        RefusalCase{"KeyFixedPartCut", Cut(NewerInput{}.App("a").Key("k", "v").bytes, 8),
                    ConvertFault::kTruncated, 26},
        RefusalCase{"ValueCut", Cut(NewerInput{}.App("a").Key("k", "value").bytes, 1),
                    ConvertFault::kTruncated, 26},
        RefusalCase{"NoDataKeyNameCut", Cut(NewerInput{}.App("a").KeyNoData("key", 9).bytes, 1),
                    ConvertFault::kTruncated, 26},
        RefusalCase{"HugeNameLength",
                    NewerInput{}.Raw(Text("APPN")).Raw(Bytes(12, 0)).Word(0xFFFFFFFFu).bytes,
                    ConvertFault::kNameTooLong, 4},
        RefusalCase{"HugeValueLength",
                    NewerInput{}
                        .App("a")
                        .Raw(Text("KEYV"))
                        .Raw(Bytes(8, 0))
                        .Word(0xFFFFFFFFu)
                        .Word(0)
                        .Word(0)
                        .Word(1)
                        .Raw(Text("k"))
                        .bytes,
                    ConvertFault::kValueTooLong, 26},
        RefusalCase{"AppName65535", NewerInput{}.App(std::string(65535, 'n')).bytes,
                    ConvertFault::kNameTooLong, 4},
        RefusalCase{"KeyName65535", NewerInput{}.App("a").Key(std::string(65535, 'n'), "").bytes,
                    ConvertFault::kNameTooLong, 26},
        RefusalCase{"Value65536", NewerInput{}.App("a").Key("k", std::string(65536, 'v')).bytes,
                    ConvertFault::kValueTooLong, 26}),
    [](const auto& info) { return std::string(info.param.name); });

// A name whose bytes hold no NUL (its NUL slot holds another byte) would be stored without
// one, which every reader of the classic format refuses: the input is refused instead, on
// either code page. A lead byte in the NUL slot, which a double-byte page would store as a
// blank, is no NUL either.
TEST(ConvertRefuses, NameWithoutItsNul) {
  struct Case {
    const char* name;
    Bytes input;
    uint64_t offset;
  };
  const Case cases[] = {
      {"AppSlotHoldsALetter", NewerInput{}.App(Text("ab"), 'x').bytes, 4},
      {"AppSlotHoldsALeadByte", NewerInput{}.App(Text("ab"), 0x81).bytes, 4},
      {"AppSlotHoldsATrailAfterALead",
       NewerInput{}.App("a").Key("k", "v").App(Text("a\x81"), 0x40).bytes, 57},
      {"EmptyAppName", NewerInput{}.App(Bytes{}, 'x').bytes, 4},
  };
  for (const Case& c : cases) {
    for (const NlsInfo& nls : {SingleByte(), DoubleByte()}) {
      ConvertReport report;
      Bytes out = ConvertAll(nls, c.input, &report);
      EXPECT_TRUE(out.empty()) << c.name;
      EXPECT_EQ(report.fault, ConvertFault::kNameWithoutNul) << c.name;
      EXPECT_EQ(report.offset, c.offset) << c.name;
    }
  }
  // A key name: its NUL slot is the byte after the name, before the value.
  Bytes key = NewerInput{}.App("a").Key("k", "v").bytes;
  key[26 + 28 + 1] = 'x';  // "k" at 26 + 28, its NUL right after
  for (const NlsInfo& nls : {SingleByte(), DoubleByte()}) {
    ConvertReport report;
    EXPECT_TRUE(ConvertAll(nls, key, &report).empty());
    EXPECT_EQ(report.fault, ConvertFault::kNameWithoutNul);
    EXPECT_EQ(report.offset, 26u);
  }
}

TEST(ConvertLimits, LongestNamesAndValueFit) {
  std::string name(65534, 'n');
  std::string value(65535, 'v');
  Bytes out = ConvertAll(SingleByte(), NewerInput{}.App(name).Key(name, value).bytes);
  std::vector<ClassicApp> apps;
  ASSERT_EQ(ReadConverted(out, &apps), "");
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0].name.size(), 65535u);
  ASSERT_EQ(apps[0].keys.size(), 1u);
  EXPECT_EQ(apps[0].keys[0].name.size(), 65535u);
  EXPECT_EQ(apps[0].keys[0].value, Text(value));
}

TEST(ConvertLimits, NoDataKeyMayClaimAnyLength) {
  Bytes out = ConvertAll(SingleByte(), NewerInput{}.App("a").KeyNoData("k", 0xFFFFFFFFu, 7).bytes);
  std::vector<ClassicApp> apps;
  ASSERT_EQ(ReadConverted(out, &apps), "");
  ASSERT_EQ(apps.size(), 1u);
  ASSERT_EQ(apps[0].keys.size(), 1u);
  EXPECT_TRUE(apps[0].keys[0].value.empty());
}

// A link that waits for the next application is set while its piece is still in memory:
// with applications smaller than a piece, the only field written again into the file is
// the header's fileEnd; one application larger than two pieces adds its own link.
TEST(ConvertStream, LinksAreSetInMemoryUnlessAnApplicationOutgrowsTwoPieces) {
  NewerInput small;
  for (int a = 0; a < 300; ++a) {
    small.App("app" + std::to_string(a));
    for (int k = 0; k < 4; ++k) small.Key("key" + std::to_string(k), std::string(30 + a % 50, 'v'));
  }
  size_t patches = 0;
  ConvertReport report;
  Bytes out = ConvertStreamed(SingleByte(), small.bytes, 4096, 4096, &report, &patches);
  ASSERT_GT(out.size(), 8 * 4096u);
  EXPECT_EQ(patches, 1u);
  EXPECT_EQ(ToHex(out), ToHex(ConvertAll(SingleByte(), small.bytes)));

  NewerInput big = small;
  big.App("big");
  for (int k = 0; k < 40; ++k) big.Key("k" + std::to_string(k), std::string(300, 'b'));
  big.App("after");
  patches = 0;
  out = ConvertStreamed(SingleByte(), big.bytes, 4096, 4096, &report, &patches);
  EXPECT_EQ(patches, 2u);
  EXPECT_EQ(ToHex(out), ToHex(ConvertAll(SingleByte(), big.bytes)));
}

// Applications with empty names only: the output gains a byte per application and fills the
// bound exactly.
TEST(ConvertBuffer, ApplicationsOnlyFillTheBound) {
  NewerInput in;
  for (int i = 0; i < 5000; ++i) in.App(std::string());
  Bytes out = ConvertAll(NlsInfo{}, in.bytes);
  std::vector<ClassicApp> apps;
  ASSERT_EQ(ReadConverted(out, &apps), "");
  EXPECT_EQ(apps.size(), 5000u);
  EXPECT_EQ(out.size(), in.bytes.size() + 16 + 5000);
  EXPECT_EQ(out.size(), ConvertBound(in.bytes.size()));
}

TEST(ConvertBuffer, ExactSizeSufficesAndOneByteLessIsRefusedWithoutOverrun) {
  Bytes in = NewerInput{}.App("ab").Key("k", "v").Key("kk", "xyz").App("c").bytes;
  Bytes first = ConvertAll(SingleByte(), in);
  ASSERT_FALSE(first.empty());

  // Heap blocks of exactly the size: a write past them is caught by the sanitizer.
  Bytes exact(first.size());
  EXPECT_EQ(Convert(SingleByte(), in.data(), in.size(), exact.data(), exact.size()), first.size());
  EXPECT_EQ(exact, first);
  for (size_t size : {first.size() - 1, size_t{20}, size_t{19}, size_t{0}}) {
    Bytes small(size);
    ConvertReport report;
    EXPECT_EQ(Convert(SingleByte(), in.data(), in.size(), small.data(), small.size(), &report), 0u)
        << size;
    EXPECT_EQ(report.fault, ConvertFault::kOutputFull) << size;
  }
}

// A random well-formed profile and the classic content it must give.
struct Model {
  Bytes input;
  std::vector<ClassicApp> apps;
};

Bytes RandomName(std::mt19937& rng) {
  // Mostly letters, sometimes double-byte characters and high bytes.
  std::uniform_int_distribution<int> len(0, 12), pick(0, 9), byte(0x20, 0xFE);
  Bytes name;
  int n = len(rng);
  while (static_cast<int>(name.size()) < n) {
    int p = pick(rng);
    if (p == 0) {
      name.push_back(0x82);
      name.push_back(static_cast<uint8_t>(0x40 + pick(rng)));
    } else {
      uint8_t b = static_cast<uint8_t>(p < 7 ? 'a' + byte(rng) % 26 : byte(rng));
      // Keep the model simple: a whole name of single bytes or well-paired characters.
      if (b >= 0x81 && b <= 0x9F) b = 'q';
      if (b >= 0xE0 && b <= 0xFC) b = 'r';
      name.push_back(b);
    }
  }
  return name;
}

Model RandomProfile(std::mt19937& rng) {
  Model m;
  NewerInput in;
  std::uniform_int_distribution<int> apps(0, 5), keys(0, 6), vlen(0, 40), pick(0, 4);
  int na = apps(rng);
  for (int a = 0; a < na; ++a) {
    ClassicApp app;
    Bytes name = RandomName(rng);
    in.App(name);
    app.name = name;
    app.name.push_back(0);
    int nk = keys(rng);
    for (int k = 0; k < nk; ++k) {
      ClassicKey key;
      Bytes kname = RandomName(rng);
      key.name = kname;
      key.name.push_back(0);
      if (pick(rng) == 0) {
        in.KeyNoData(std::string(kname.begin(), kname.end()), static_cast<uint32_t>(vlen(rng)),
                     static_cast<uint32_t>(1 + pick(rng)));
      } else {
        Bytes value(static_cast<size_t>(vlen(rng)));
        for (auto& b : value) b = static_cast<uint8_t>(rng());
        in.Key(kname, value);
        key.value = value;
      }
      app.keys.push_back(key);
    }
    m.apps.push_back(app);
  }
  m.input = in.bytes;
  return m;
}

void Mutate(std::mt19937& rng, Bytes& b) {
  std::uniform_int_distribution<int> what(0, 5);
  if (b.empty()) return;
  std::uniform_int_distribution<size_t> where(0, b.size() - 1);
  static const uint32_t kEdges[] = {0, 1, 3, 0xFFFE, 0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF};
  switch (what(rng)) {
    case 0:
      b[where(rng)] ^= static_cast<uint8_t>(1u << (rng() % 8));
      break;
    case 1:
      b.resize(where(rng));
      break;
    case 2:
      b.insert(b.begin() + static_cast<long>(where(rng)), static_cast<uint8_t>(rng()));
      break;
    case 3: {
      size_t at = where(rng) & ~size_t{3};
      uint32_t v = kEdges[rng() % 8];
      for (int i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = static_cast<uint8_t>(v >> 8 * i);
      break;
    }
    case 4:
      b.erase(b.begin() + static_cast<long>(where(rng)));
      break;
    default:
      b[where(rng)] = static_cast<uint8_t>(rng());
      break;
  }
}

TEST(ConvertFuzz, RandomProfilesConvertToTheirModel) {
  std::mt19937 rng(20261220);
  for (int i = 0; i < 1500; ++i) {
    Model m = RandomProfile(rng);
    const NlsInfo nls = i % 2 ? DoubleByte() : SingleByte();
    ConvertReport report;
    Bytes out = ConvertAll(nls, m.input, &report);
    ASSERT_FALSE(out.empty()) << i << " refused: " << static_cast<int>(report.fault);
    std::vector<ClassicApp> apps;
    ASSERT_EQ(ReadConverted(out, &apps), "") << i;
    ASSERT_EQ(apps, m.apps) << i;
    size_t keys = 0;
    for (const auto& a : m.apps) keys += a.keys.size();
    // Each application record grows by one byte, each key record shrinks by three.
    EXPECT_EQ(out.size(), m.input.size() + 16 + m.apps.size() - 3 * keys) << i;
  }
}

TEST(ConvertFuzz, MutatedInputsNeverOverrunAndAlwaysGiveTheLayoutOrARefusal) {
  std::mt19937 rng(4866);
  int converted = 0, refused = 0;
  for (int i = 0; i < 4000; ++i) {
    Bytes in = RandomProfile(rng).input;
    int rounds = 1 + static_cast<int>(rng() % 3);
    for (int r = 0; r < rounds; ++r) Mutate(rng, in);
    if (i % 10 == 0) {
      in.resize(rng() % 64);
      for (auto& b : in) b = static_cast<uint8_t>(rng());
    }
    const NlsInfo nls = i % 2 ? DoubleByte() : SingleByte();
    ConvertReport report;
    Bytes out = ConvertAll(nls, in, &report);
    if (out.empty()) {
      ++refused;
      EXPECT_NE(report.fault, ConvertFault::kNone) << i;
      EXPECT_NE(report.fault, ConvertFault::kOutputFull) << i;
      EXPECT_LE(report.offset, in.size()) << i;
      continue;
    }
    ++converted;
    EXPECT_EQ(report.fault, ConvertFault::kNone) << i;
    EXPECT_LE(out.size(), ConvertBound(in.size())) << i;
    std::vector<ClassicApp> apps;
    EXPECT_EQ(ReadConverted(out, &apps), "") << i << "\n" << ToHex(in);
  }
  // Both outcomes must have been exercised for the run to mean anything.
  EXPECT_GT(converted, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace

}  // namespace profkit
