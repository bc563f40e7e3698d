// Profile queries: values read as text (the cut on a character boundary, defaults), values
// and name lists read as bytes (buffer sizes at the edges), sizes, the name-length test and
// the handles that name no profile.
#include "profile/service/profile_query.h"

#include <cstring>
#include <string>

#include "profile/service/profile_open.h"
#include "profile/service/profile_write.h"
#include "profile_file_fixture.h"

namespace profkit {

namespace {

class ProfileQueryTest : public ProfileFileTest {
 protected:
  uint32_t h = 0;

  void SetUp() override {
    ProfileFileTest::SetUp();
    h = Open("q.ini");
    ASSERT_NE(h, 0u);
  }

  void Put(const char* app, const char* key, const std::string& bytes) {
    ASSERT_EQ(WriteProfileData(h, app, key, bytes.data(), static_cast<uint32_t>(bytes.size())), 1u);
  }
};

// A sentinel fill shows which buffer bytes a call wrote.
constexpr char kFill = '#';

struct StringCase {
  const char* name;
  const char* key;          // in application "App"
  const char* defaultText;  // nullptr: none
  uint32_t size;            // buffer size passed
  uint32_t result;
  std::string buffer;  // the first bytes of the buffer afterwards
};

TEST_F(ProfileQueryTest, QueryProfileStringCutsAndDefaults) {
  Put("App", "Text", std::string("abc", 4));  // with its NUL: 4 bytes
  Put("App", "Bare", "abc");                  // without NUL: 3 bytes
  const StringCase cases[] = {
      {"text into 60", "Text", nullptr, 60, 4, std::string("abc\0#", 5)},
      {"text into 4", "Text", nullptr, 4, 4, std::string("abc\0#", 5)},
      {"text into 3: cut, NUL over the last byte", "Text", nullptr, 3, 3, std::string("ab\0#", 4)},
      {"text into 1", "Text", nullptr, 1, 1, std::string("\0#", 2)},
      {"no NUL stored: none added", "Bare", nullptr, 60, 3, "abc#"},
      {"no NUL stored, into 3", "Bare", nullptr, 3, 3, std::string("ab\0#", 4)},
      {"existing key ignores the default", "Text", "wxyz", 60, 4, std::string("abc\0#", 5)},
      {"missing key, default into 60", "None", "wxyz", 60, 5, std::string("wxyz\0#", 6)},
      {"missing key, default into 3", "None", "wxyz", 3, 3, std::string("wx\0#", 4)},
      {"missing key, default into 0", "None", "wxyz", 0, 0, "####"},
      {"missing key, no default", "None", nullptr, 60, 0, "####"},
      {"existing key into 0", "Text", nullptr, 0, 0, "####"},
      // Buffer sizes above 65535 count as 65535; 65536 no longer acts as 0.
      {"size 65536", "Text", nullptr, 65536, 4, std::string("abc\0#", 5)},
      {"size 70000, default", "None", "wxyz", 70000, 5, std::string("wxyz\0#", 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string buffer(70000, kFill);
    EXPECT_EQ(QueryProfileString(h, "App", c.key, c.defaultText, buffer.data(), c.size), c.result);
    EXPECT_EQ(buffer.substr(0, c.buffer.size()), c.buffer);
  }
}

TEST_F(ProfileQueryTest, QueryProfileStringNeverSplitsADoubleByteCharacter) {
  // "a", then the two bytes of one character of code page 932 (lead byte 0x81), then "b".
  Put("App", "Wide",
      std::string("a\x81\x40"
                  "b",
                  5));
  struct {
    uint16_t codePage;
    uint32_t result;
    std::string buffer;
  } cases[] = {
      {932, 2, std::string("a\0\x40#", 4)},  // the NUL goes at the lead byte
      {850, 3, std::string("a\x81\0#", 4)},  // single-byte: at the last byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    InitNls(0, c.codePage, &Service().nls);
    std::string buffer(8, kFill);
    EXPECT_EQ(QueryProfileString(h, "App", "Wide", nullptr, buffer.data(), 3), c.result);
    EXPECT_EQ(buffer.substr(0, 4), c.buffer);
  }
}

TEST_F(ProfileQueryTest, NameListsNeedRoomForTheFinalNul) {
  Put("A1", "k", "v");
  Put("Bee", "k1", "v");
  Put("Bee", "k22", "v");
  // Names with their NULs: applications 3 + 4 = 7 bytes, keys of Bee 3 + 4 = 7 bytes.
  uint32_t size = 0;
  ASSERT_EQ(QueryProfileSize(h, nullptr, nullptr, &size), 1u);
  EXPECT_EQ(size, 8u);
  ASSERT_EQ(QueryProfileSize(h, "Bee", nullptr, &size), 1u);
  EXPECT_EQ(size, 8u);

  struct ListCase {
    const char* name;
    const char* app;
    uint32_t size;
    uint16_t result;
    uint32_t length;
    std::string buffer;
  } cases[] = {
      {"apps, exactly the names", nullptr, 7, 0, 0, "########"},
      {"apps, one byte more", nullptr, 8, 1, 7, std::string("A1\0Bee\0\0#", 9)},
      {"apps, roomy", nullptr, 100, 1, 7, std::string("A1\0Bee\0\0#", 9)},
      {"apps, size 65536", nullptr, 65536, 1, 7, std::string("A1\0Bee\0\0#", 9)},
      {"keys, exactly the names", "Bee", 7, 0, 0, "########"},
      {"keys, one byte more", "Bee", 8, 1, 7, std::string("k1\0k22\0\0#", 9)},
      {"keys of a missing application", "Nope", 8, 0, 1, "########"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string buffer(70000, kFill);
    uint32_t length = c.size;
    EXPECT_EQ(QueryProfileData(h, c.app, nullptr, buffer.data(), &length), c.result);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(buffer.substr(0, c.buffer.size()), c.buffer);
  }
}

TEST_F(ProfileQueryTest, EmptyProfileListsAndSizes) {
  uint32_t size = 77;
  EXPECT_EQ(QueryProfileSize(h, nullptr, nullptr, &size), 1u);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(QueryProfileSize(h, "Nope", nullptr, &size), 1u);  // keys of a missing app
  EXPECT_EQ(size, 0u);

  char buffer[4] = {kFill, kFill, kFill, kFill};
  uint32_t length = 1;
  EXPECT_EQ(QueryProfileData(h, nullptr, nullptr, buffer, &length), 0u);
  EXPECT_EQ(buffer[0], kFill);
  length = 2;
  EXPECT_EQ(QueryProfileData(h, nullptr, nullptr, buffer, &length), 1u);
  EXPECT_EQ(length, 1u);
  EXPECT_EQ(std::string(buffer, 2), std::string("\0\0", 2));
}

// The size of a list whose names need more than 65535 bytes does not fit the 16 bits the
// list query has for its buffer: the size query fails with size 0 rather than report the
// low 16 bits as a small list (or, at exactly 65536, as no names at all). ProfileHasApp
// answers from the records at any size.
TEST_F(ProfileQueryTest, ListSizesBeyondSixteenBitsFail) {
  struct Case {
    const char* file;
    uint32_t fullNames;  // names of 1000 characters (1001 bytes with the NUL)
    uint32_t lastName;   // one more name of this many characters; 0: none
    uint32_t size;       // 0: the query fails
  } const cases[] = {
      {"fits.ini", 65, 0, 65066},       // 65065 bytes of names and the final NUL
      {"largest.ini", 65, 468, 65535},  // 65534 and the NUL
      {"one-more.ini", 65, 469, 0},     // 65535 and the NUL: 65536, would read as 0
      {"wraps.ini", 66, 0, 0},          // 66066 and the NUL: would read as 531
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The names as applications of one profile, and as keys of one application of another;
    // written without a sync after each write, which the set-up does not need.
    SetServiceOptions(SERVICE_OPTION_WRITE_THROUGH, 0);
    const uint32_t apps = Open(std::string("apps-") + c.file);
    const uint32_t keys = Open(std::string("keys-") + c.file);
    ASSERT_NE(apps, 0u);
    ASSERT_NE(keys, 0u);
    const uint32_t count = c.fullNames + (c.lastName != 0 ? 1 : 0);
    for (uint32_t i = 0; i < count; ++i) {
      std::string name(i < c.fullNames ? 1000 : c.lastName, 'n');
      const std::string tag = std::to_string(i);
      name.replace(0, tag.size(), tag);
      ASSERT_EQ(WriteProfileString(apps, name.c_str(), "k", "v"), 1u);
      ASSERT_EQ(WriteProfileString(keys, "Keys", name.c_str(), "v"), 1u);
    }
    for (const auto& [p, app] : {std::pair<uint32_t, const char*>{apps, nullptr}, {keys, "Keys"}}) {
      SCOPED_TRACE(app == nullptr ? "applications" : "keys");
      uint32_t size = 77;
      EXPECT_EQ(QueryProfileSize(p, app, nullptr, &size), c.size != 0 ? 1u : 0u);
      EXPECT_EQ(size, c.size);
      if (c.size != 0) {
        // The size reported is one with which the whole list is read.
        std::string list(c.size, kFill);
        uint32_t length = c.size;
        EXPECT_EQ(QueryProfileData(p, app, nullptr, list.data(), &length), 1u);
        EXPECT_EQ(length, c.size - 1);
      }
    }
    // The engine's own records answer whether an application is there, whatever the size.
    bool found = false;
    const std::string last = std::to_string(count - 1);
    for (const auto& [name, there] :
         {std::pair<std::string, bool>{"Keys", false}, {std::to_string(count), false}}) {
      EXPECT_TRUE(ProfileHasApp(apps, name.c_str(), &found)) << name;
      EXPECT_EQ(found, there) << name;
    }
    std::string lastName(c.lastName != 0 ? c.lastName : 1000, 'n');
    lastName.replace(0, last.size(), last);
    EXPECT_TRUE(ProfileHasApp(apps, lastName.c_str(), &found));
    EXPECT_TRUE(found);
    EXPECT_TRUE(ProfileHasApp(keys, "Keys", &found));
    EXPECT_TRUE(found);
    ASSERT_EQ(CloseProfile(apps), 1u);
    ASSERT_EQ(CloseProfile(keys), 1u);
    EXPECT_FALSE(ProfileHasApp(apps, "Keys", &found)) << "closed";
    EXPECT_FALSE(found);
  }
}

TEST_F(ProfileQueryTest, ValuesReadAsBytes) {
  Put("App", "Key", "0123456789");
  struct {
    const char* name;
    const char* key;
    uint32_t size;
    uint16_t result;
    uint32_t length;
    std::string buffer;
  } cases[] = {
      {"roomy", "Key", 60, 1, 10, "0123456789#"},
      {"cut to the buffer, still success", "Key", 4, 1, 4, "0123#"},
      {"size 0", "Key", 0, 1, 0, "#"},
      {"size 65536 counts as 65535", "Key", 65536, 1, 10, "0123456789#"},
      {"missing key: length unchanged, buffer untouched", "Nope", 60, 0, 60, "#"},
      {"missing key, size 70000: unchanged", "Nope", 70000, 0, 70000, "#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string buffer(70000, kFill);
    uint32_t length = c.size;
    EXPECT_EQ(QueryProfileData(h, "App", c.key, buffer.data(), &length), c.result);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(buffer.substr(0, c.buffer.size()), c.buffer);
  }
  uint32_t size = 0;
  EXPECT_EQ(QueryProfileSize(h, "App", "Key", &size), 1u);
  EXPECT_EQ(size, 10u);
  size = 5;
  EXPECT_EQ(QueryProfileSize(h, "App", "Nope", &size), 0u);
  EXPECT_EQ(size, 0u);
}

TEST_F(ProfileQueryTest, NamesOfMoreThan143CharactersAreNotSearched) {
  const std::string name143(143, 'k');
  const std::string name144(144, 'k');
  EXPECT_FALSE(NameTooLong(nullptr));
  EXPECT_FALSE(NameTooLong(name143.c_str()));
  EXPECT_TRUE(NameTooLong(name144.c_str()));
  // Writes make no such test: both keys are stored.
  Put("App", name143.c_str(), "v143");
  Put("App", name144.c_str(), "v144");
  Put(name144.c_str(), "k", "long app");

  char buffer[16] = {};
  uint32_t length = sizeof buffer;
  EXPECT_EQ(QueryProfileData(h, "App", name143.c_str(), buffer, &length), 1u);
  EXPECT_EQ(std::string(buffer, length), "v143");
  uint32_t size = 0;
  EXPECT_EQ(QueryProfileSize(h, "App", name143.c_str(), &size), 1u);
  EXPECT_EQ(size, 4u);

  struct {
    const char* app;
    const char* key;
  } refused[] = {{"App", name144.c_str()}, {name144.c_str(), "k"}};
  for (const auto& c : refused) {
    length = sizeof buffer;
    EXPECT_EQ(QueryProfileData(h, c.app, c.key, buffer, &length), 0u);
    EXPECT_EQ(Store().statusWord, PRF_INVALID_PARAMETER);  // not PRF_NOT_FOUND: no search
    size = 9;
    EXPECT_EQ(QueryProfileSize(h, c.app, c.key, &size), 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(Store().statusWord, PRF_INVALID_PARAMETER);
    EXPECT_EQ(QueryProfileString(h, c.app, c.key, "dflt", buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "dflt");
  }
  // A list of the keys still shows the long one.
  ASSERT_EQ(QueryProfileSize(h, "App", nullptr, &size), 1u);
  EXPECT_EQ(size, 144u + 145u + 1u);
}

TEST_F(ProfileQueryTest, HandlesNamingNoProfileAreRefused) {
  Put("App", "Key", std::string("abc", 4));
  for (uint32_t handle : {PROFILE_ANY, PROFILE_USER, PROFILE_SYSTEM, h + 1}) {
    SCOPED_TRACE(handle);
    char buffer[8] = {kFill, kFill, kFill, kFill, kFill, kFill, kFill, kFill};
    uint32_t length = sizeof buffer;
    EXPECT_EQ(QueryProfileData(handle, "App", "Key", buffer, &length), 0u);
    EXPECT_EQ(length, sizeof buffer);
    EXPECT_EQ(buffer[0], kFill);
    uint32_t size = 3;
    EXPECT_EQ(QueryProfileSize(handle, "App", "Key", &size), 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(QueryProfileString(handle, "App", "Key", "d", buffer, sizeof buffer), 2u);
    EXPECT_STREQ(buffer, "d");
    EXPECT_EQ(QueryProfileString(handle, nullptr, nullptr, "d", buffer, sizeof buffer), 0u);
  }
  // Handle 0 with a name absent answers through QueryProfileString: length 0.
  char buffer[8];
  uint32_t length = sizeof buffer;
  EXPECT_EQ(QueryProfileData(PROFILE_ANY, nullptr, nullptr, buffer, &length), 0u);
  EXPECT_EQ(length, 0u);
}

TEST_F(ProfileQueryTest, NullCellsAndBuffersAreRefused) {
  Put("App", "Key", "v");
  char buffer[4];
  uint32_t length = sizeof buffer;
  ClearErrorHookRecord();
  EXPECT_EQ(QueryProfileData(h, "App", "Key", nullptr, &length), 0u);
  EXPECT_EQ(QueryProfileData(h, "App", "Key", buffer, nullptr), 0u);
  EXPECT_EQ(QueryProfileSize(h, "App", "Key", nullptr), 0u);
  EXPECT_EQ(HookedCodes(), (std::vector<uint16_t>{PRF_INVALID_PARAMETER, PRF_INVALID_PARAMETER,
                                                  PRF_INVALID_PARAMETER}));
}

TEST_F(ProfileQueryTest, QueryProfileStringOfAList) {
  Put("A1", "k", "v");
  char buffer[16];
  std::memset(buffer, kFill, sizeof buffer);
  EXPECT_EQ(QueryProfileString(h, nullptr, nullptr, "dflt", buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 4), std::string("A1\0\0", 4));
  // A list that does not fit fails; the default is not used for lists.
  ClearErrorHookRecord();
  EXPECT_EQ(QueryProfileString(h, nullptr, nullptr, "dflt", buffer, 3), 0u);
  EXPECT_EQ(HookedCodes(), std::vector<uint16_t>{PRF_BUFFER_TOO_SMALL});
}

TEST_F(ProfileQueryTest, LargeBuffersTravelInTheSeparateBlock) {
  const std::string big(65000, 'v');
  Put("App", "Big", big);  // fits the work area, which grows to 65066 bytes
  const uint32_t area = Service().workAreaSize;
  std::string buffer(65535, kFill);
  uint32_t length = 65535;
  EXPECT_EQ(QueryProfileData(h, "App", "Big", buffer.data(), &length), 1u);
  EXPECT_EQ(length, 65000u);
  EXPECT_EQ(buffer.substr(0, 65000), big);
  EXPECT_EQ(buffer[65000], kFill);
  // 62 + 4 + 4 + 65535 is past the request limit: the buffer went in a block of its own.
  EXPECT_EQ(Service().workAreaSize, area);
}

TEST_F(ProfileQueryTest, WorkAreaGrowsToExactlyWhatAQueryNeeds) {
  Put("abcdefghij", "klmnopqrst", "v");
  std::string buffer(20000, kFill);
  uint32_t length = 20000;
  ASSERT_EQ(QueryProfileData(h, "abcdefghij", "klmnopqrst", buffer.data(), &length), 1u);
  EXPECT_EQ(length, 1u);
  EXPECT_EQ(Service().workAreaSize, 62u + 11u + 11u + 20000u);
  length = 100;
  ASSERT_EQ(QueryProfileData(h, "abcdefghij", "klmnopqrst", buffer.data(), &length), 1u);
  EXPECT_EQ(Service().workAreaSize, 20084u);  // never shrinks
}

}  // namespace

}  // namespace profkit
