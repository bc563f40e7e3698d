// Record operations: their results and status-word outcomes (including the failures that
// carry no code), the list operations' buffer rules, the list sizes at the 16-bit limit, and
// name matching.
#include "tests/store/store_fixture.h"

namespace profkit {

namespace {

class RecordsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_TRUE(s.Open(Path("records")));
  }
  std::vector<std::string> Apps() {
    char buf[8192];
    uint16_t size = sizeof buf;
    if (!ListAppNames(s.handle, buf, &size)) return {"<failed>"};
    return SplitList(buf, size);
  }
  OpenStore s;
};

TEST_F(RecordsTest, EmptyProfileListsAsTwoNulsAndNeedsTwoBytes) {
  char buf[4] = {'x', 'x', 'x', 'x'};
  struct {
    uint16_t size;
    bool ok;
    uint16_t status;
  } cases[] = {{0, false, PRF_INVALID_PARAMETER},
               {1, false, PRF_INVALID_PARAMETER},
               {2, true, PRF_OK},
               {4, true, PRF_OK}};
  for (auto c : cases) {
    uint16_t size = c.size;
    EXPECT_EQ(ListAppNames(s.handle, buf, &size), c.ok) << c.size;
    EXPECT_EQ(Store().statusWord, c.status) << c.size;
    if (c.ok) {
      EXPECT_EQ(size, 1u);
      EXPECT_EQ(buf[0], 0);
      EXPECT_EQ(buf[1], 0);
    }
  }
  EXPECT_EQ(AppNamesSize(s.handle), 0u);
  EXPECT_EQ(Store().statusWord, PRF_OK);
}

TEST_F(RecordsTest, ListFitsOnlyWithRoomForTheFinalNul) {
  ASSERT_TRUE(WriteText(s.handle, "Alpha", "k", "1"));
  ASSERT_TRUE(WriteText(s.handle, "Be", "k", "1"));
  const uint16_t need = AppNamesSize(s.handle);
  ASSERT_EQ(need, 6u + 3u + 1u);
  char buf[32];
  uint16_t size = need - 1;  // exactly the names with their NULs
  EXPECT_FALSE(ListAppNames(s.handle, buf, &size));
  EXPECT_EQ(Store().statusWord, PRF_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 0u);
  size = need;
  ASSERT_TRUE(ListAppNames(s.handle, buf, &size));
  EXPECT_EQ(size, 9u);
  EXPECT_EQ(std::string(buf, 10), std::string("Alpha\0Be\0\0", 10));
  // A cut name is still copied as far as it fits; the call fails.
  size = 4;
  EXPECT_FALSE(ListAppNames(s.handle, buf, &size));
  EXPECT_EQ(std::string(buf, 4), "Alph");
  // One byte left after a whole name is no room for the next one: the list did not fit,
  // rather than coming back complete without it. The same holds for keys.
  for (uint16_t s7 : {uint16_t{7}, uint16_t{8}}) {
    size = s7;
    EXPECT_FALSE(ListAppNames(s.handle, buf, &size)) << s7;
    EXPECT_EQ(Store().statusWord, PRF_BUFFER_TOO_SMALL) << s7;
    EXPECT_EQ(size, 0u) << s7;
  }
  ASSERT_TRUE(WriteText(s.handle, "Be", "second", "2"));
  size = 3;  // "k" and its NUL, then one byte
  EXPECT_FALSE(ListKeyNames(s.handle, "Be", buf, &size));
  EXPECT_EQ(Store().statusWord, PRF_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 0u);
  // Empty names are never listed, so a last byte with only empty names behind it is the
  // final NUL of a complete list.
  ASSERT_TRUE(WriteText(s.handle, "", "k", "1"));
  size = need;
  ASSERT_TRUE(ListAppNames(s.handle, buf, &size));
  EXPECT_EQ(size, 9u);
}

TEST_F(RecordsTest, KeyListOutcomes) {
  ASSERT_TRUE(WriteText(s.handle, "App", "one", "1"));
  ASSERT_TRUE(WriteText(s.handle, "App", "two", "2"));
  AppRecord bare;
  uint32_t at = 0;
  ASSERT_TRUE(FindOrAddApp(s.handle, "Bare", &bare, &at));  // an application without keys
  char buf[64];
  uint16_t size = sizeof buf;
  ASSERT_TRUE(ListKeyNames(s.handle, "App", buf, &size));
  EXPECT_EQ(SplitList(buf, size), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(KeyNamesSize(s.handle, "App"), 9u);

  struct {
    const char* app;
    uint16_t size;
    bool ok;
    uint16_t status;
    uint16_t sizeAfter;
  } cases[] = {
      {nullptr, 10, false, PRF_INVALID_PARAMETER, 10}, {"Missing", 10, false, PRF_NOT_FOUND, 1},
      {"Missing", 1, false, PRF_INVALID_PARAMETER, 1}, {"Bare", 10, true, PRF_OK, 1},
      {"Bare", 1, false, PRF_INVALID_PARAMETER, 1},
  };
  for (auto c : cases) {
    uint16_t n = c.size;
    buf[0] = buf[1] = 'x';
    EXPECT_EQ(ListKeyNames(s.handle, c.app, buf, &n), c.ok) << (c.app ? c.app : "null");
    EXPECT_EQ(Store().statusWord, c.status) << (c.app ? c.app : "null");
    EXPECT_EQ(n, c.sizeAfter);
    if (c.sizeAfter == 1 && c.size >= 2) {
      EXPECT_EQ(std::string(buf, 2), std::string("\0\0", 2));
    }
  }
  EXPECT_EQ(KeyNamesSize(s.handle, "Missing"), 0u);
  EXPECT_EQ(Store().statusWord, PRF_OK);
  EXPECT_EQ(KeyNamesSize(s.handle, "Bare"), 0u);
  EXPECT_EQ(KeyNamesSize(s.handle, nullptr), 0u);
  EXPECT_EQ(Store().statusWord, PRF_INVALID_PARAMETER);
}

TEST_F(RecordsTest, EmptyNamesAreCountedButNotListed) {
  ASSERT_TRUE(WriteText(s.handle, "", "k", "v"));
  ASSERT_TRUE(WriteText(s.handle, "X", "", "v"));
  EXPECT_EQ(Apps(), std::vector<std::string>{"X"});
  EXPECT_EQ(AppNamesSize(s.handle), 1u + 2u + 1u);
  EXPECT_EQ(ReadText(s.handle, "", "k"), "v");
}

// Name sizes around the 16-bit limit: the largest that fits is reported, one more is no size
// at all (never its low 16 bits, which read as a small list or as no names).
TEST_F(RecordsTest, NameSizesThatDoNotFitSixteenBitsFail) {
  struct Case {
    uint32_t names;  // sum of the stored name lengths
    uint16_t size;   // 0: fails with PRF_BUFFER_TOO_SMALL
  } const cases[] = {{65534, 65535}, {65535, 0}, {70070, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    OpenStore f;
    ASSERT_TRUE(f.Open(Path("sizes")));
    // Applications (and keys of one application) of 1000 characters (1001 stored), the last
    // one shorter to make up the sum; each name starts differently.
    auto Names = [&](char first) {
      std::vector<std::string> names;
      for (uint32_t left = c.names; left != 0;) {
        const uint32_t stored = left >= 1001 + 2 || left == 1001 ? 1001 : left;
        std::string name(stored - 1, first);
        const std::string tag = std::to_string(names.size());
        name.replace(0, tag.size(), tag);
        names.push_back(name);
        left -= stored;
      }
      return names;
    };
    const std::vector<std::string> apps = Names('a');
    for (const std::string& app : apps) ASSERT_TRUE(WriteText(f.handle, app.c_str(), "k", "v"));
    EXPECT_EQ(AppNamesSize(f.handle), c.size);
    EXPECT_EQ(Store().statusWord, c.size != 0 ? PRF_OK : PRF_BUFFER_TOO_SMALL);

    const std::string app = "Keys";
    for (const std::string& key : Names('k')) {
      ASSERT_TRUE(WriteText(f.handle, app.c_str(), key.c_str(), ""));
    }
    EXPECT_EQ(KeyNamesSize(f.handle, app.c_str()), c.size);
    EXPECT_EQ(Store().statusWord, c.size != 0 ? PRF_OK : PRF_BUFFER_TOO_SMALL);
  }
}

TEST_F(RecordsTest, ReadKeyDataCutsToBufferAndLowersSizeToValue) {
  ASSERT_TRUE(WriteText(s.handle, "A", "k", "abcdef"));
  char buf[16];
  uint16_t size = 3;
  ASSERT_TRUE(ReadKeyData(s.handle, "A", "k", buf, &size));
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::string(buf, 3), "abc");
  size = 16;
  ASSERT_TRUE(ReadKeyData(s.handle, "A", "k", buf, &size));
  EXPECT_EQ(size, 6u);
  size = 16;
  EXPECT_FALSE(ReadKeyData(s.handle, "A", "missing", buf, &size));
  EXPECT_EQ(Store().statusWord, PRF_OK);  // not found carries no code
  EXPECT_FALSE(ReadKeyData(s.handle, "Missing", "k", buf, &size));
  EXPECT_EQ(Store().statusWord, PRF_OK);
}

TEST_F(RecordsTest, ShorterValueInPlaceLongerValueInNewBlock) {
  ASSERT_TRUE(WriteText(s.handle, "A", "k", "0123456789"));
  ASSERT_TRUE(WriteText(s.handle, "A", "z", "keeps k's block from ending the file"));
  KeyRecord before, after;
  uint32_t at = 0;
  ASSERT_TRUE(FindKey(s.handle, "A", "k", &before, &at));
  ASSERT_TRUE(WriteText(s.handle, "A", "k", "abc"));
  ASSERT_TRUE(FindKey(s.handle, "A", "k", &after, &at));
  EXPECT_EQ(after.dataOffset, before.dataOffset);
  EXPECT_EQ(after.dataCapacity, 10u);
  EXPECT_EQ(after.dataLength, 3u);
  ASSERT_TRUE(WriteText(s.handle, "A", "k", "0123456789AB"));
  ASSERT_TRUE(FindKey(s.handle, "A", "k", &after, &at));
  EXPECT_NE(after.dataOffset, before.dataOffset);
  EXPECT_EQ(after.dataCapacity, 12u);
  EXPECT_EQ(ReadText(s.handle, "A", "k"), "0123456789AB");
}

TEST_F(RecordsTest, ZeroLengthValueOnNewKeyHasNoBlock) {
  ASSERT_TRUE(WriteKeyData(s.handle, "A", "k", nullptr, 0));
  KeyRecord k;
  uint32_t at = 0;
  ASSERT_TRUE(FindKey(s.handle, "A", "k", &k, &at));
  EXPECT_EQ(k.dataOffset, 0u);
  EXPECT_EQ(k.dataCapacity, 0u);
  EXPECT_EQ(k.dataLength, 0u);
  EXPECT_EQ(ReadText(s.handle, "A", "k"), "");
}

TEST_F(RecordsTest, DeleteOutcomes) {
  ASSERT_TRUE(WriteText(s.handle, "A", "k1", "1"));
  ASSERT_TRUE(WriteText(s.handle, "A", "k2", "2"));
  AppRecord bare;
  uint32_t at = 0;
  ASSERT_TRUE(FindOrAddApp(s.handle, "Bare", &bare, &at));

  EXPECT_FALSE(DeleteKey(s.handle, "Missing", "k1"));
  EXPECT_EQ(Store().statusWord, PRF_OK);
  EXPECT_FALSE(DeleteKey(s.handle, "Bare", "k1"));  // no keys: no code
  EXPECT_EQ(Store().statusWord, PRF_OK);
  EXPECT_FALSE(DeleteKey(s.handle, "A", "k3"));
  EXPECT_EQ(Store().statusWord, PRF_NOT_FOUND);
  EXPECT_FALSE(DeleteApp(s.handle, "Missing"));
  EXPECT_EQ(Store().statusWord, PRF_OK);
  EXPECT_TRUE(UnlinkApp(s.handle, "Missing"));

  ASSERT_TRUE(DeleteKey(s.handle, "A", "k1"));
  EXPECT_EQ(Apps(), (std::vector<std::string>{"A", "Bare"}));
  ASSERT_TRUE(DeleteKey(s.handle, "A", "k2"));  // the last key takes the application along
  EXPECT_EQ(Apps(), std::vector<std::string>{"Bare"});
  ASSERT_TRUE(WriteText(s.handle, "C", "x", "1"));
  ASSERT_TRUE(WriteText(s.handle, "C", "y", "2"));
  ASSERT_TRUE(DeleteApp(s.handle, "C"));
  EXPECT_EQ(Apps(), std::vector<std::string>{"Bare"});
  ASSERT_TRUE(DeleteApp(s.handle, "Bare"));
  // Everything was given back: the file holds only the header, descriptors and free space.
  Bytes file = s.FileBytes();
  CheckReport r = CheckProfileBytes(file.data(), file.size());
  EXPECT_TRUE(r.sound());
  EXPECT_EQ(r.applications, 0u);
  EXPECT_EQ(r.unownedBytes, 0u);
  EXPECT_EQ(20u + 13u * r.descriptors + r.freeBlockBytes, file.size());
}

TEST_F(RecordsTest, NamesMatchByLengthThenBytesCaseSensitive) {
  ASSERT_TRUE(WriteText(s.handle, "App", "Key", "lower"));
  ASSERT_TRUE(WriteText(s.handle, "APP", "Key", "upper"));
  ASSERT_TRUE(WriteText(s.handle, "App", "KEY", "other"));
  EXPECT_EQ(Apps(), (std::vector<std::string>{"App", "APP"}));
  EXPECT_EQ(ReadText(s.handle, "App", "Key"), "lower");
  EXPECT_EQ(ReadText(s.handle, "APP", "Key"), "upper");
  EXPECT_EQ(ReadText(s.handle, "App", "KEY"), "other");
  EXPECT_EQ(ReadText(s.handle, "Ap", "Key"), "<missing>");
}

TEST_F(RecordsTest, NamesLongerThan1024NeverMatch) {
  const std::string fits(1024, 'n');
  const std::string tooLong(1025, 'n');
  ASSERT_TRUE(WriteText(s.handle, fits.c_str(), "k", "1"));
  ASSERT_TRUE(WriteText(s.handle, fits.c_str(), "k", "2"));
  EXPECT_EQ(Apps().size(), 1u);
  EXPECT_EQ(ReadText(s.handle, fits.c_str(), "k"), "2");
  ASSERT_TRUE(WriteText(s.handle, tooLong.c_str(), "k", "1"));
  ASSERT_TRUE(WriteText(s.handle, tooLong.c_str(), "k", "2"));
  EXPECT_EQ(Apps().size(), 3u);  // a new application each time
  EXPECT_EQ(ReadText(s.handle, tooLong.c_str(), "k"), "<missing>");
  EXPECT_FALSE(NameMatches(s.handle, tooLong.c_str(), 1026, 20));
}

TEST_F(RecordsTest, NameMatchesReadsOnlyWhenLengthsAgree) {
  ASSERT_TRUE(WriteText(s.handle, "App", "k", "v"));
  Store().current = nullptr;  // reads go to the file and are counted
  HostFaultReset();
  EXPECT_FALSE(NameMatches(s.handle, "Apple", 4, 40));
  EXPECT_EQ(HostFaultCount(HostFaultOp::kRead), 0u);
  EXPECT_TRUE(NameMatches(s.handle, "App", 4, 40));
  EXPECT_FALSE(NameMatches(s.handle, "Apq", 4, 40));
  EXPECT_EQ(HostFaultCount(HostFaultOp::kRead), 2u);
  EXPECT_FALSE(NameMatches(s.handle, "App", 4, 4000));  // past the end: a failed read
  EXPECT_EQ(Store().statusWord, PRF_FILE_IO_FAILED);
  Store().current = &s.image;
}

TEST_F(RecordsTest, OversizedNamesAreRefused) {
  const std::string huge(70000, 'h');
  EXPECT_FALSE(WriteText(s.handle, huge.c_str(), "k", "v"));
  EXPECT_EQ(Store().statusWord, PRF_INVALID_PARAMETER);
  EXPECT_EQ(s.FileBytes().size(), 20u);
}

}  // namespace

}  // namespace profkit
