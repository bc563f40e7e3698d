// The two profile file formats as the host's profile services read and write them: golden
// bytes worked out by hand from the layouts, round trips, and files that must be refused.
#include <gtest/gtest.h>

#include <random>

#include "format/classic_records.h"
#include "format/le_bytes.h"
#include "host/host_fault.h"
#include "host/host_memory.h"
#include "host/host_profile_classic.h"
#include "host/host_profile_file.h"
#include "host/host_profile_newer.h"
#include "support/bytes.h"

namespace profkit {

namespace {

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// A = {k: "v\0", e: ""}, BB = {} : two applications, an empty value, an empty application.
HostProfileData SmallProfile() {
  HostProfileData data;
  data.apps.push_back({"A", {{"k", Bytes{'v', 0}}, {"e", {}}}});
  data.apps.push_back({"BB", {}});
  return data;
}

const Bytes kSmallClassic = HexBytes(
    "FFFFFFFF 14000000 77000000 00000000 00000000"   // header, fileEnd 119
    "60000000 2A000000 00000000 0200 0200 28000000"  // @20 app A: next @96, key @42, name @40
    "4100"                                           // @40 "A"
    "46000000 00000000 0200 0200 42000000 0200 0200 44000000"  // @42 key k: next @70
    "6B00 7600"                                                // @66 "k", @68 "v\0"
    "00000000 00000000 0200 0200 5E000000 0000 0000 00000000"  // @70 key e: no value
    "6500"                                                     // @94 "e"
    "00000000 00000000 00000000 0300 0300 74000000"            // @96 app BB: no keys
    "424200");                                                 // @116 "BB"

const Bytes kSmallNewer = HexBytes(
    "DDCCBBAA"
    "4150504E 000000000000000000000000 01000000 4100"
    "4B455956 0000000000000000 02000000 00000000 00000000 01000000 6B00 7600"
    "4B455956 0000000000000000 00000000 00000000 00000000 01000000 6500"
    "4150504E 000000000000000000000000 02000000 424200");

void ExpectSame(const HostProfileData& want, const HostProfileData& got) {
  ASSERT_EQ(want.apps.size(), got.apps.size());
  for (size_t a = 0; a < want.apps.size(); ++a) {
    EXPECT_EQ(want.apps[a].name, got.apps[a].name);
    ASSERT_EQ(want.apps[a].keys.size(), got.apps[a].keys.size()) << want.apps[a].name;
    for (size_t k = 0; k < want.apps[a].keys.size(); ++k) {
      EXPECT_EQ(want.apps[a].keys[k].name, got.apps[a].keys[k].name);
      EXPECT_EQ(want.apps[a].keys[k].value, got.apps[a].keys[k].value);
    }
  }
}

TEST(HostProfileFormat, ClassicWriterLaysOutTheGoldenFile) {
  HostBlock out;
  ASSERT_EQ(HostProfileStatus::kOk, EncodeClassicProfile(SmallProfile(), &out));
  EXPECT_EQ(ToHex(kSmallClassic), ToHex(out));
}

TEST(HostProfileFormat, NewerWriterLaysOutTheGoldenFile) {
  HostBlock out;
  ASSERT_EQ(HostProfileStatus::kOk, EncodeNewerProfile(SmallProfile(), &out));
  EXPECT_EQ(ToHex(kSmallNewer), ToHex(out));
}

TEST(HostProfileFormat, EmptyProfilesInBothFormats) {
  HostBlock out;
  ASSERT_EQ(HostProfileStatus::kOk, EncodeClassicProfile({}, &out));
  EXPECT_EQ(ToHex(HexBytes("FFFFFFFF 00000000 14000000 00000000 00000000")), ToHex(out));
  ASSERT_EQ(HostProfileStatus::kOk, EncodeNewerProfile({}, &out));
  EXPECT_EQ(ToHex(HexBytes("DDCCBBAA")), ToHex(out));
  HostProfileData data = SmallProfile();
  for (const Bytes& empty :
       {HexBytes("FFFFFFFF 00000000 14000000 00000000 00000000"), HexBytes("DDCCBBAA"), Bytes{}}) {
    ASSERT_EQ(HostProfileStatus::kOk, DecodeProfileImage(empty.data(), empty.size(), &data));
    EXPECT_TRUE(data.apps.empty());
  }
}

TEST(HostProfileFormat, ReadersReadTheGoldenFiles) {
  for (const Bytes* file : {&kSmallClassic, &kSmallNewer}) {
    HostProfileData data;
    ASSERT_EQ(HostProfileStatus::kOk, DecodeProfileImage(file->data(), file->size(), &data));
    ExpectSame(SmallProfile(), data);
  }
}

// The converter's output: the application right after the header, one 0 byte after every
// name, capacities equal to lengths. A = {k: "xy"}.
TEST(HostProfileFormat, ClassicReaderTakesTheConvertersPaddedLayout) {
  Bytes file = HexBytes(
      "FFFFFFFF 14000000 48000000 00000000 00000000"
      "00000000 2B000000 00000000 0200 0200 28000000 4100 00"
      "00000000 00000000 0200 0200 43000000 0200 0200 46000000 6B00 00 7879");
  HostProfileData data;
  ASSERT_EQ(HostProfileStatus::kOk, DecodeClassicProfile(file.data(), file.size(), &data));
  HostProfileData want;
  want.apps.push_back({"A", {{"k", Text("xy")}}});
  ExpectSame(want, data);
}

TEST(HostProfileFormat, NewerKeyWithoutValueBytesReadsAsEmpty) {
  // KEYV "k" with no-data 1 and value length 5 but no value bytes, then KEYV "m" = "z".
  Bytes file = HexBytes(
      "DDCCBBAA 4150504E 000000000000000000000000 01000000 4100"
      "4B455956 0000000000000000 05000000 01000000 00000000 01000000 6B00"
      "4B455956 0000000000000000 01000000 00000000 00000000 01000000 6D00 7A");
  HostProfileData data;
  ASSERT_EQ(HostProfileStatus::kOk, DecodeNewerProfile(file.data(), file.size(), &data));
  HostProfileData want;
  want.apps.push_back({"A", {{"k", {}}, {"m", Text("z")}}});
  ExpectSame(want, data);
}

TEST(HostProfileFormat, RoundTripsKeepOrderDuplicatesAndLongValues) {
  HostProfileData data;
  data.apps.push_back({"Z", {{"b", Bytes(65535, 0xAB)}, {"a", Text("1")}}});
  data.apps.push_back({"A", {{"x", Bytes{0, 1, 0, 2}}}});
  data.apps.push_back({"Z", {{"b", Text("second")}}});
  data.apps.push_back({std::string(HOST_PROFILE_MAX_NAME, 'n'), {}});
  for (bool newer : {false, true}) {
    HostBlock out;
    ASSERT_EQ(HostProfileStatus::kOk,
              newer ? EncodeNewerProfile(data, &out) : EncodeClassicProfile(data, &out));
    HostProfileData back;
    ASSERT_EQ(HostProfileStatus::kOk, DecodeProfileImage(out.data(), out.size(), &back));
    ExpectSame(data, back);
  }
}

TEST(HostProfileFormat, EncoderFailsCleanlyWithoutMemory) {
  HostBlock out;
  HostFaultArm(HostFaultOp::kAllocate, 1, HostFaultKind::kFail);
  EXPECT_EQ(HostProfileStatus::kNoMemory, EncodeClassicProfile(SmallProfile(), &out));
  HostFaultArm(HostFaultOp::kAllocate, 1, HostFaultKind::kFail);
  EXPECT_EQ(HostProfileStatus::kNoMemory, EncodeNewerProfile(SmallProfile(), &out));
  HostFaultReset();
}

// Byte edits on a golden file: offset, then the bytes written there (or the new size).
struct Damage {
  const char* what;
  const Bytes* golden;  // kSmallClassic or kSmallNewer
  size_t offset;
  const char* bytes;  // hex; empty: cut the file to offset bytes
};

Bytes Apply(Bytes file, const Damage& d) {
  if (d.bytes[0] == '\0') {
    file.resize(d.offset);
    return file;
  }
  Bytes patch = HexBytes(d.bytes);
  if (file.size() < d.offset + patch.size()) file.resize(d.offset + patch.size());
  std::copy(patch.begin(), patch.end(), file.begin() + static_cast<ptrdiff_t>(d.offset));
  return file;
}

class Damaged : public ::testing::TestWithParam<Damage> {};

TEST_P(Damaged, IsRefused) {
  Bytes file = Apply(*GetParam().golden, GetParam());
  HostProfileData data;
  EXPECT_EQ(HostProfileStatus::kBadFormat, DecodeProfileImage(file.data(), file.size(), &data));
}

// Offsets in kSmallClassic: app A at 20 (name at 40), key k at 42, key e at 70, app BB at 96.
// Offsets in kSmallNewer: APPN A at 4, KEYV k at 26, KEYV e at 58, APPN BB at 88 (size 111).
INSTANTIATE_TEST_SUITE_P(
    HostProfileFormat, Damaged,
    ::testing::Values(Damage{"classic header cut short", &kSmallClassic, 12, ""},
                      Damage{"classic last name cut off", &kSmallClassic, 117, ""},
                      Damage{"first app past the end", &kSmallClassic, 4, "77000000"},
                      Damage{"first app inside the header", &kSmallClassic, 4, "08000000"},
                      Damage{"app record across the end", &kSmallClassic, 4, "70000000"},
                      Damage{"app name offset in the header", &kSmallClassic, 36, "00000000"},
                      Damage{"app name length 0", &kSmallClassic, 34, "0000"},
                      Damage{"classic app name empty", &kSmallClassic, 40, "00"},
                      Damage{"key name past the end", &kSmallClassic, 54, "FFFFFFFF"},
                      Damage{"value past the end", &kSmallClassic, 62, "FFFFFFFF"},
                      Damage{"value offset 0 with a length", &kSmallClassic, 62, "00000000"},
                      Damage{"classic value length past the end", &kSmallClassic, 60, "FFFF"},
                      Damage{"key chain loops to itself", &kSmallClassic, 42, "2A000000"},
                      Damage{"key chain loops back", &kSmallClassic, 70, "2A000000"},
                      Damage{"app chain loops to itself", &kSmallClassic, 96, "60000000"},
                      Damage{"app chain loops to the first", &kSmallClassic, 96, "14000000"},
                      Damage{"first record a key", &kSmallNewer, 4, "4B455956"},
                      Damage{"unknown tag", &kSmallNewer, 58, "58585858"},
                      Damage{"tag cut short", &kSmallNewer, 90, ""},
                      Damage{"app header cut short", &kSmallNewer, 100, ""},
                      Damage{"last name without its NUL", &kSmallNewer, 110, ""},
                      Damage{"app name length past the end", &kSmallNewer, 104, "03000000"},
                      Damage{"app name length huge", &kSmallNewer, 20, "FFFFFFFF"},
                      Damage{"app name over the limit", &kSmallNewer, 20, "FFFF0000"},
                      Damage{"newer app name empty", &kSmallNewer, 24, "00"},
                      Damage{"key name length huge", &kSmallNewer, 50, "FFFFFFFF"},
                      Damage{"newer value length past the end", &kSmallNewer, 38, "FFFF0000"},
                      Damage{"value length huge", &kSmallNewer, 38, "FFFFFFFF"},
                      Damage{"key name empty", &kSmallNewer, 54, "00"}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// Many keys whose values all point at one large block: each alone lies inside the file, but
// together they claim far more bytes than the file has, which no well-formed file does.
TEST(HostProfileFormat, ClassicValuesSharingOneBlockAreRefused) {
  const uint32_t keys = 200;
  const uint32_t keyAt = PROFILE_HEADER_SIZE + APP_RECORD_SIZE + 2;  // after app A and "A"
  const uint32_t keySize = KEY_RECORD_SIZE + 2;                      // a record and its name
  const uint32_t valueAt = keyAt + keys * keySize;
  Bytes file(valueAt + 60000, 0x55);
  ProfileHeader header;
  header.firstApp = PROFILE_HEADER_SIZE;
  header.fileEnd = static_cast<uint32_t>(file.size());
  EncodeProfileHeader(header, file.data());
  AppRecord app;
  app.firstKey = keyAt;
  app.nameCapacity = app.nameLength = 2;
  app.nameOffset = PROFILE_HEADER_SIZE + APP_RECORD_SIZE;
  EncodeAppRecord(app, file.data() + PROFILE_HEADER_SIZE);
  file[app.nameOffset] = 'A';
  file[app.nameOffset + 1] = 0;
  for (uint32_t k = 0; k < keys; ++k) {
    const uint32_t at = keyAt + k * keySize;
    KeyRecord key;
    key.nextKey = k + 1 < keys ? at + keySize : 0;
    key.nameCapacity = key.nameLength = 2;
    key.nameOffset = at + KEY_RECORD_SIZE;
    key.dataCapacity = key.dataLength = 60000;
    key.dataOffset = valueAt;
    EncodeKeyRecord(key, file.data() + at);
    file[key.nameOffset] = static_cast<uint8_t>('a' + k % 26);
    file[key.nameOffset + 1] = 0;
  }
  HostProfileData data;
  EXPECT_EQ(HostProfileStatus::kBadFormat, DecodeClassicProfile(file.data(), file.size(), &data));
  // One key so placed is fine: the same file with the chain cut after the first key.
  PutU32(file.data() + keyAt + CHAIN_NEXT, 0);
  ASSERT_EQ(HostProfileStatus::kOk, DecodeClassicProfile(file.data(), file.size(), &data));
  EXPECT_EQ(60000u, data.apps[0].keys[0].value.size());
}

// Every prefix and random byte edits of both golden files: the readers return ok or refuse,
// and never read outside the bytes (the sanitizer build watches). A refused prefix of the
// newer file is one that ends inside a record.
TEST(HostProfileFormat, PrefixesAndRandomEditsNeverReadOutside) {
  for (const Bytes* golden : {&kSmallClassic, &kSmallNewer}) {
    for (size_t n = 1; n < golden->size(); ++n) {
      // An exact copy of the prefix, so that the sanitizer sees its true end.
      Bytes prefix(golden->begin(), golden->begin() + static_cast<ptrdiff_t>(n));
      HostProfileData data;
      HostProfileStatus status = DecodeProfileImage(prefix.data(), prefix.size(), &data);
      bool boundary = golden == &kSmallNewer && (n == 4 || n == 26 || n == 58 || n == 88);
      EXPECT_EQ(boundary ? HostProfileStatus::kOk : HostProfileStatus::kBadFormat, status)
          << "prefix of " << n;
    }
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
      Bytes file = *golden;
      int edits = 1 + static_cast<int>(random() % 4);
      for (int e = 0; e < edits; ++e) file[4 + random() % (file.size() - 4)] = random() & 0xFF;
      HostProfileData data;
      HostProfileStatus status = DecodeProfileImage(file.data(), file.size(), &data);
      EXPECT_TRUE(status == HostProfileStatus::kOk || status == HostProfileStatus::kBadFormat);
    }
  }
}

}  // namespace

}  // namespace profkit
