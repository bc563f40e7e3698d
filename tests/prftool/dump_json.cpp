#include "dump_json.h"

#include <gtest/gtest.h>

#include "json_reader.h"
#include "prftool/text_escape.h"

using namespace std::string_literals;

namespace {

// The member named key; a failure and an empty value when it is missing.
const JsonValue& Member(const JsonValue& v, const char* key) {
  static const JsonValue kMissing;
  const JsonValue* m = v.Find(key);
  if (m == nullptr) {
    ADD_FAILURE() << "no member \"" << key << "\"";
    return kMissing;
  }
  return *m;
}

}  // namespace

ProfileContents FromJson(const std::string& json) {
  JsonValue doc;
  std::string error;
  EXPECT_TRUE(ParseJson(json, &doc, &error)) << error;
  ProfileContents contents;
  const JsonValue* apps = doc.Find("applications");
  EXPECT_NE(apps, nullptr);
  if (apps == nullptr) return contents;
  auto name = [](const JsonValue& v) {
    std::string bytes, reason;
    EXPECT_TRUE(HexDecode(Member(v, "nameHex").string, &bytes, &reason)) << reason;
    if (const JsonValue* text = v.Find("name")) {
      EXPECT_EQ(text->string, bytes);
    }
    return bytes;
  };
  for (const JsonValue& a : apps->array) {
    ProfileApp app{name(a), {}};
    for (const JsonValue& k : Member(a, "keys").array) {
      ProfileKey key{name(k), {}};
      std::string reason;
      EXPECT_TRUE(HexDecode(Member(k, "hex").string, &key.value, &reason)) << reason;
      EXPECT_EQ(Member(k, "length").number, key.value.size());
      const bool nul = Member(k, "nul").boolean;
      EXPECT_EQ(nul, !key.value.empty() && key.value.back() == '\0');
      if (const JsonValue* text = k.Find("text")) {
        EXPECT_EQ(text->string + (nul ? "\0"s : ""s), key.value);
      }
      app.keys.push_back(std::move(key));
    }
    contents.push_back(std::move(app));
  }
  return contents;
}
