// The read-only walk behind dump and get: chain order, and a clear stop on damaged links.
#include "access/profile_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "../support/temp_dir.h"
#include "access/file_blocks.h"
#include "profile_image.h"

namespace profkit {

namespace {

using namespace std::string_literals;

const ProfileContents kSample = {
    {"First", {{"a", "1\0"s}, {"b", ""s}, {"c", "\x00\x01\x02"s}}},
    {"Second", {{"only", "x\0"s}}},
    {"Third", {}},
};

TEST(ReadProfileContents, ReturnsChainOrderAsBuilt) {
  const ProfileImage image = BuildImage(kSample);
  ProfileContents contents;
  const Status walk = ReadProfileContents(image.bytes, &contents);
  ASSERT_TRUE(walk.ok()) << walk.message;
  EXPECT_EQ(contents, kSample);
}

TEST(ReadProfileContents, FollowsLinksNotPlacement) {
  // Swap the order of the two applications by relinking only: header -> Second -> First.
  ProfileImage image = BuildImage({{"First", {{"k", "1"s}}}, {"Second", {{"k", "2"s}}}});
  const uint32_t first = image.layout.apps[0], second = image.layout.apps[1];
  SetU32(&image.bytes, 4, second);
  SetU32(&image.bytes, second, first);
  SetU32(&image.bytes, first, 0);
  ProfileContents contents;
  ASSERT_TRUE(ReadProfileContents(image.bytes, &contents).ok());
  ASSERT_EQ(contents.size(), 2u);
  EXPECT_EQ(contents[0].name, "Second");
  EXPECT_EQ(contents[1].name, "First");
}

TEST(ReadProfileContents, EmptyProfile) {
  ProfileContents contents;
  EXPECT_TRUE(ReadProfileContents(BuildImage({}).bytes, &contents).ok());
  EXPECT_TRUE(contents.empty());
}

TEST(ReadProfileContents, StopsAtDamageAndNamesTheOffset) {
  const ProfileImage base = BuildImage(kSample);
  const uint32_t app0 = base.layout.apps[0], app1 = base.layout.apps[1];
  const uint32_t key0 = base.layout.keys[0][0], key2 = base.layout.keys[0][2];
  const auto end = static_cast<uint32_t>(base.bytes.size());
  const uint32_t app0Name = GetU32(base.bytes, app0 + 16);
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t offset;
    const char* reason;
  };
  std::vector<Case> cases;
  auto add = [&](const char* name, auto corrupt, uint32_t offset, const char* reason) {
    std::string bytes = base.bytes;
    corrupt(&bytes);
    cases.push_back({name, bytes, offset, reason});
  };
  add(
      "application chain loops", [&](std::string* b) { SetU32(b, app1, app0); }, app1,
      "application chain loops back to ");
  add(
      "key chain loops onto itself", [&](std::string* b) { SetU32(b, key0, key0); }, key0,
      "key chain loops back to ");
  add(
      "key link past the end", [&](std::string* b) { SetU32(b, key2, end + 100); }, key2,
      "key link ");
  add(
      "first application in the header", [&](std::string* b) { SetU32(b, 4, 8); }, 4,
      "application link 8 lies outside the file");
  add(
      "value past the end", [&](std::string* b) { SetU32(b, key2 + 20, end - 1); }, key2 + 18,
      "value at ");
  add(
      "name without NUL", [&](std::string* b) { (*b)[app0Name + 5] = 'x'; }, app0Name,
      "application name does not end in NUL");
  add(
      "name length 0", [&](std::string* b) { SetU16(b, key0 + 10, 0); }, key0 + 10,
      "key name length is 0");
  add(
      "truncated inside a record", [&](std::string* b) { b->resize(app1 + 10); }, app0 + 0,
      "application link ");
  add(
      "shorter than the header", [&](std::string* b) { b->resize(19); }, 0,
      "shorter than the 20-byte profile header");
  for (const Case& c : cases) {
    ProfileContents contents;
    const Status walk = ReadProfileContents(c.bytes, &contents);
    EXPECT_FALSE(walk.ok()) << c.name;
    EXPECT_EQ(walk.offset, c.offset) << c.name;
    EXPECT_EQ(walk.message.rfind(c.reason, 0), 0u) << c.name << ": " << walk.message;
  }
}

// Relinked chains (each link to a record of its kind, or the end): a chain coming back to a
// record of its own, a key chain running into an earlier application's, an application's
// first key taken from another. The walk must hand over exactly what a walk that remembers
// every record does, and stop at the first link to a record met before, naming it.
TEST(ReadProfileContents, AnyRecordMetAgainEndsTheWalkAtTheLinkThatLeadsThere) {
  ProfileContents sample;
  for (int a = 0; a < 4; ++a) {
    ProfileApp app{"A" + std::to_string(a), {}};
    for (int k = 0; k < 5; ++k) app.keys.push_back({"k" + std::to_string(k), "v\0"s});
    sample.push_back(app);
  }
  const ProfileImage base = BuildImage(sample);
  std::vector<uint32_t> apps = base.layout.apps, keys;
  for (const auto& chain : base.layout.keys) keys.insert(keys.end(), chain.begin(), chain.end());
  std::mt19937 rng(17);
  auto any = [&](const std::vector<uint32_t>& from) {
    return rng() % 6 == 0 ? 0u : from[rng() % from.size()];
  };
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = base.bytes;
    for (int i = 1 + rng() % 3; i > 0; --i) {
      switch (rng() % 3) {
        case 0:  // an application's next
          SetU32(&bytes, apps[rng() % apps.size()], any(apps));
          break;
        case 1:  // a key's next
          SetU32(&bytes, keys[rng() % keys.size()], any(keys));
          break;
        default:  // an application's first key
          SetU32(&bytes, apps[rng() % apps.size()] + 4, any(keys));
      }
    }
    // The model: every record remembered, the first one met again a loop at its link.
    std::string want, why;
    uint32_t wantOffset = 0;
    std::vector<uint32_t> seen;
    auto metBefore = [&](uint32_t at, uint32_t field, const char* what) {
      if (std::find(seen.begin(), seen.end(), at) == seen.end()) {
        seen.push_back(at);
        return false;
      }
      why = std::string(what) + " chain loops back to " + std::to_string(at);
      wantOffset = field;
      return true;
    };
    auto nameAt = [&](uint32_t record, uint32_t lengthField, uint32_t nameField) {
      return bytes.substr(GetU32(bytes, record + nameField),
                          GetU16(bytes, record + lengthField) - 1u);
    };
    uint32_t field = 4;
    for (uint32_t app = GetU32(bytes, 4); app != 0 && why.empty(); app = GetU32(bytes, app)) {
      if (metBefore(app, field, "application")) break;
      want += "[" + nameAt(app, 14, 16) + "]";
      uint32_t keyField = app + 4;
      for (uint32_t key = GetU32(bytes, app + 4); key != 0; key = GetU32(bytes, key)) {
        if (metBefore(key, keyField, "key")) break;
        want += nameAt(key, 10, 12) + ";";
        keyField = key;
      }
      field = app;
    }
    std::string got;
    ProfileVisitor v;
    v.context = &got;
    v.app = [](void* g, std::string_view name) {
      *static_cast<std::string*>(g) += "[" + std::string(name) + "]";
    };
    v.key = [](void* g, std::string_view name, std::string_view) {
      *static_cast<std::string*>(g) += std::string(name) + ";";
    };
    const Status walk = WalkProfile(bytes, v);
    ASSERT_EQ(got, want) << "round " << round;
    ASSERT_EQ(walk.ok(), why.empty()) << "round " << round << ": " << walk.message;
    if (!why.empty()) {
      ASSERT_EQ(walk.message, why) << "round " << round;
      ASSERT_EQ(walk.offset, wantOffset) << "round " << round;
    }
  }
}

TEST(ReadProfileContents, EndsOnAnyBytes) {
  // Random damage to a real layout: every run must end, ok or not.
  const ProfileImage base = BuildImage(kSample);
  std::mt19937 rng(5);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes = base.bytes;
    for (int i = 1 + rng() % 4; i > 0; --i) {
      bytes[rng() % bytes.size()] = static_cast<char>(rng() % 4 == 0 ? rng() : rng() % 64);
    }
    if (rng() % 8 == 0) bytes.resize(rng() % bytes.size());
    ProfileContents contents;
    const Status walk = ReadProfileContents(bytes, &contents);
    if (!walk.ok()) {
      EXPECT_FALSE(walk.message.empty());
    }
  }
}

TEST(FindValue, LooksOnlyInTheFirstApplicationOfAName) {
  const ProfileContents contents = {{"A", {{"k", "1"s}}}, {"A", {{"j", "2"s}}}};
  std::string value;
  EXPECT_TRUE(FindValue(contents, "A", "k", &value));
  EXPECT_EQ(value, "1");
  EXPECT_FALSE(FindValue(contents, "A", "j", &value));
  EXPECT_FALSE(FindValue(contents, "B", "k", &value));
}

// get's lookup: only the path to the key is read. Damage on the path stops it with the same
// reason and offset the whole walk gives; damage off the path is never seen; a name on the
// path that cannot be read is passed by its link and reported.
TEST(LookUpValue, ReadsOnlyThePathToTheKey) {
  const ProfileImage base = BuildImage(kSample);
  const uint32_t app0 = base.layout.apps[0], app1 = base.layout.apps[1], app2 = base.layout.apps[2];
  const uint32_t key0 = base.layout.keys[0][0], key1 = base.layout.keys[0][1],
                 key2 = base.layout.keys[0][2];
  const auto end = static_cast<uint32_t>(base.bytes.size());
  const uint32_t app0Name = GetU32(base.bytes, app0 + 16);
  const uint32_t key0Name = GetU32(base.bytes, key0 + 12);
  struct Case {
    const char* name;
    std::function<void(std::string*)> corrupt;
    std::string app, key;
    bool pathOk;
    bool found;
    std::string value;
    uint32_t offset;     // of the path's fault, or of the name passed over
    const char* reason;  // its start; "" when nothing is reported
  };
  const Case cases[] = {
      {"sound", [](std::string*) {}, "First", "c", true, true, "\x00\x01\x02"s, 0, ""},
      {"empty value", [](std::string*) {}, "First", "b", true, true, "", 0, ""},
      {"absent key", [](std::string*) {}, "First", "z", true, false, "", 0, ""},
      {"absent application", [](std::string*) {}, "Fourth", "a", true, false, "", 0, ""},
      // Off the path: a later application's loop, a later key's value, the key after.
      {"loop after the application", [&](std::string* b) { SetU32(b, app2, app1); }, "First", "a",
       true, true, "1\0"s, 0, ""},
      {"value of a later key", [&](std::string* b) { SetU32(b, key2 + 20, end - 1); }, "First", "a",
       true, true, "1\0"s, 0, ""},
      {"link after the key", [&](std::string* b) { SetU32(b, key1, end + 100); }, "First", "b",
       true, true, "", 0, ""},
      // On the path: the walk stops where the whole walk stops.
      {"loop before the application", [&](std::string* b) { SetU32(b, app1, app0); }, "Third", "a",
       false, false, "", app1, "application chain loops back to "},
      {"key link on the way", [&](std::string* b) { SetU32(b, key0, end + 100); }, "First", "c",
       false, false, "", key0, "key link "},
      {"the key's own value", [&](std::string* b) { SetU32(b, key2 + 20, end - 1); }, "First", "c",
       false, false, "", key2 + 18, "value at "},
      {"header", [](std::string* b) { b->resize(19); }, "First", "a", false, false, "", 0,
       "shorter than the 20-byte profile header"},
      // Passed over: a name on the way that cannot be the one looked for.
      {"application name without NUL", [&](std::string* b) { (*b)[app0Name + 5] = 'x'; }, "Second",
       "only", true, true, "x\0"s, app0Name, "application name does not end in NUL"},
      {"key name length 0", [&](std::string* b) { SetU16(b, key0 + 10, 0); }, "First", "b", true,
       true, "", key0 + 10, "key name length is 0"},
      {"key name outside", [&](std::string* b) { SetU32(b, key0 + 12, end); }, "First", "c", true,
       true, "\x00\x01\x02"s, key0 + 10, "key name at "},
      {"the looked-for key's own name", [&](std::string* b) { (*b)[key0Name + 1] = 'x'; }, "First",
       "a", true, false, "", key0Name, "key name does not end in NUL"},
  };
  for (const Case& c : cases) {
    std::string bytes = base.bytes;
    c.corrupt(&bytes);
    const ValueLookup got = LookUpValue(bytes, c.app, c.key);
    EXPECT_EQ(got.path.ok(), c.pathOk) << c.name << ": " << got.path.message;
    EXPECT_EQ(got.found, c.found) << c.name;
    EXPECT_EQ(std::string(got.value), c.value) << c.name;
    const Status& report = c.pathOk ? got.passedOver : got.path;
    EXPECT_EQ(report.ok(), std::string(c.reason).empty()) << c.name;
    if (!report.ok()) {
      EXPECT_EQ(report.offset, c.offset) << c.name;
      EXPECT_EQ(report.message.rfind(c.reason, 0), 0u) << c.name << ": " << report.message;
    }
  }
}

// On any bytes the lookup ends, and when the whole walk succeeds the two agree.
TEST(LookUpValue, AgreesWithTheWholeWalk) {
  const ProfileImage base = BuildImage(kSample);
  std::mt19937 rng(12);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes = base.bytes;
    for (int i = 1 + rng() % 3; i > 0; --i) {
      bytes[rng() % bytes.size()] = static_cast<char>(rng() % 4 == 0 ? rng() : rng() % 64);
    }
    ProfileContents contents;
    const bool whole = ReadProfileContents(bytes, &contents).ok();
    for (const auto& [app, key] :
         {std::pair<const char*, const char*>{"First", "c"}, {"Second", "only"}, {"Third", "x"}}) {
      const ValueLookup got = LookUpValue(bytes, app, key);
      if (!whole) continue;
      std::string value;
      ASSERT_TRUE(got.path.ok()) << round;
      EXPECT_TRUE(got.passedOver.ok()) << round;
      EXPECT_EQ(got.found, FindValue(contents, app, key, &value)) << round;
      if (got.found) {
        EXPECT_EQ(std::string(got.value), value) << round;
      }
    }
  }
}

// From a file, the lookup reads only where its path goes: the first key of the first
// application takes one small read, however large the file; the last key of the last
// application a few reads that grow as the path goes on, with the same value as the lookup
// over the whole bytes.
TEST(LookUpValue, FromAFileReadsOnlyWhereItsPathGoes) {
  ProfileContents contents;
  for (int a = 0; a < 100; ++a) {
    ProfileApp app{"App" + std::to_string(a), {}};
    for (int k = 0; k < 50; ++k) {
      app.keys.push_back({"Key" + std::to_string(k), std::string(90 + a, 'v')});
    }
    contents.push_back(app);
  }
  const ProfileImage image = BuildImage(contents);
  ASSERT_GT(image.bytes.size(), 2u * FILE_WINDOW_SIZE);
  TempDir dir;
  { std::ofstream(dir.File("p.ini"), std::ios::binary) << image.bytes; }
  FileBlocks first;
  OpenFileBlocks(dir.File("p.ini").c_str(), &first);
  ASSERT_EQ(first.error, HOST_OK) << first.reason;
  ValueLookup got = LookUpValue(&first, "App0", "Key0");
  ASSERT_TRUE(got.path.ok()) << got.path.message;
  EXPECT_TRUE(got.found);
  EXPECT_EQ(got.value, std::string(90, 'v'));
  EXPECT_EQ(first.reads, 1u);

  for (const auto& [app, key] : {std::pair<const char*, const char*>{"App99", "Key49"},
                                 {"App50", "Key7"},
                                 {"App99", "None"}}) {
    FileBlocks file;
    OpenFileBlocks(dir.File("p.ini").c_str(), &file);
    got = LookUpValue(&file, app, key);
    const ValueLookup whole = LookUpValue(image.bytes, app, key);
    ASSERT_TRUE(got.path.ok() && whole.path.ok()) << app;
    EXPECT_EQ(got.found, whole.found) << app;
    EXPECT_EQ(got.value, whole.value) << app;
    // The ramp up to a whole window, then a window at a time.
    EXPECT_LE(file.reads, 6 + image.bytes.size() / FILE_WINDOW_SIZE) << app;
  }
}

// Through the window, the whole walk gives what it gives over the bytes held in memory: the
// same records in the same order, the same stop, on damaged and sound files alike.
TEST(WalkProfile, FromAFileAgreesWithTheBytes) {
  ProfileContents big;
  for (int a = 0; a < 30; ++a) {
    ProfileApp app{"App" + std::to_string(a), {}};
    for (int k = 0; k < 40; ++k)
      app.keys.push_back({"K" + std::to_string(k), std::string(400, 'q')});
    big.push_back(app);
  }
  const ProfileImage base = BuildImage(big);
  ASSERT_GT(base.bytes.size(), FILE_WINDOW_SIZE);
  TempDir dir;
  std::mt19937 rng(21);
  auto trace = [](std::string* seen) {
    ProfileVisitor v;
    v.context = seen;
    v.app = [](void* s, std::string_view name) {
      *static_cast<std::string*>(s) += "[" + std::string(name) + "]";
    };
    v.key = [](void* s, std::string_view name, std::string_view value) {
      *static_cast<std::string*>(s) += std::string(name) + "=" + std::to_string(value.size()) + ";";
    };
    return v;
  };
  for (int round = 0; round < 200; ++round) {
    std::string bytes = base.bytes;
    if (round > 0) {
      for (int i = 1 + rng() % 3; i > 0; --i) {
        bytes[rng() % bytes.size()] = static_cast<char>(rng() % 4 == 0 ? rng() : rng() % 64);
      }
    }
    { std::ofstream(dir.File("p.ini"), std::ios::binary | std::ios::trunc) << bytes; }
    std::string fromBytes, fromFile;
    const Status a = WalkProfile(bytes, trace(&fromBytes));
    FileBlocks file;
    OpenFileBlocks(dir.File("p.ini").c_str(), &file);
    const Status b = WalkProfile(&file, trace(&fromFile));
    ASSERT_EQ(a.ok(), b.ok()) << round << ": " << a.message << " / " << b.message;
    EXPECT_EQ(a.message, b.message) << round;
    EXPECT_EQ(a.offset, b.offset) << round;
    EXPECT_TRUE(fromBytes == fromFile) << round;
  }
}

}  // namespace

}  // namespace profkit
